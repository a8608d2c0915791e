/*
 * Flushes the C++ and C output buffers itself, because TerminateProcess runs no exit handlers that
 * would write them.
 */
#include "core/process_end.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace dovetrail {

int endProcess(int exitCode)
{
#ifdef _WIN32
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(exitCode));
#endif
    return exitCode;
}

}
