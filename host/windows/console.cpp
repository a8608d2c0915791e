/*
 * Tries the parent's console first and allocates one only under a debugger, then points the C and
 * C++ streams at it.
 */
#include "windows/console.h"

#include <cstdio>
#include <io.h>
#include <iostream>

#include <windows.h>

namespace dovetrail {

namespace {

void reopenOnConsole(std::FILE* stream, int descriptor)
{
    std::FILE* reopened = nullptr;
    // The fallback shares stdout's target, which is why stdout is reopened before stderr.
    if (_wfreopen_s(&reopened, L"CONOUT$", L"w", stream) != 0)
        _dup2(_fileno(stdout), descriptor);
}

}

void attachConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!IsDebuggerPresent() || !AllocConsole())
        return;
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    // The C++ streams keep their own state about the old handles.
    std::ios::sync_with_stdio();
    std::cout.clear();
    std::cerr.clear();
    std::wcout.clear();
    std::wcerr.clear();
}

}
