#include "platform/windows/last_error.h"

#include <cerrno>

#include <windows.h>

namespace dovetrail {

std::error_code lastWindowsFileError(std::error_code fallback)
{
    // Read first: nothing below may call into Windows before it is taken.
    const DWORD windowsError = GetLastError();
    const int runtimeError = errno;
    if (windowsError != ERROR_SUCCESS)
        return std::error_code(int(windowsError), std::system_category());
    if (runtimeError != 0)
        return std::error_code(runtimeError, std::generic_category());
    return fallback;
}

void clearLastWindowsFileError()
{
    SetLastError(ERROR_SUCCESS);
    errno = 0;
}

}
