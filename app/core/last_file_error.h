#pragma once

#include "core/app_error.h"

#include <system_error>

namespace dovetrail {

// The error the file-system call that just failed left behind: on Windows GetLastError(), where
// Qt's file engine reports, else the C runtime's errno; elsewhere errno. The POSIX code
// posixFallback when the call left none. Read it right after the failed call: later calls may
// replace it.
std::error_code lastFileError(int posixFallback = 0);
// Clears what lastFileError() reads, before a call whose failure it will read, so that an
// older failure is not blamed.
void clearLastFileError();

// The code in its domain: generic_category holds POSIX codes, system_category holds
// GetLastError() codes on Windows and errno codes elsewhere.
ErrorCode errorCodeOf(const std::error_code& error);

}
