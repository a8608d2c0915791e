#pragma once

#include <system_error>

namespace dovetrail {

// Whether a Windows error code (GetLastError) refuses the caller for lack of rights. Only
// ERROR_ACCESS_DENIED, which is also what a controlled folder blocked by Windows security gives.
// A sharing or lock violation is not one: another program holds the file open, and that passes
// once it lets go; choosing another folder or allowing the program in Windows security, as the
// permission hint tells the user, would not help. Plain numbers, so that codes are judged on
// every platform.
constexpr bool isWindowsPermissionError(unsigned long code)
{
    return code == 5;  // ERROR_ACCESS_DENIED
}

#ifdef _WIN32

// The error the file-system call that just failed left behind: GetLastError() (system_category),
// where the Win32 file calls and Qt's file engine report, else errno (generic_category), where
// the C runtime's calls report, else fallback. Read it right after the failed call: any later
// call, even one that succeeds, may replace either.
std::error_code lastWindowsFileError(std::error_code fallback);
// Clears both before a call whose failure is then read, so that an older failure is not blamed.
void clearLastWindowsFileError();

#endif

}
