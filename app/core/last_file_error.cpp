/*
 * Reads the error a failed file call left behind and sorts it into an error domain; clear before
 * the call and read straight after it, or another call's error may be reported.
 */
#include "core/last_file_error.h"

#include <QtGlobal>

#include <cerrno>

#ifdef Q_OS_WIN
#include "platform/windows/last_error.h"
#endif

namespace dovetrail {

std::error_code lastFileError(int posixFallback)
{
#ifdef Q_OS_WIN
    return lastWindowsFileError(std::error_code(posixFallback, std::generic_category()));
#else
    const int error = errno;
    // With errno at 0, a fallback of EIO gives EIO rather than a success code.
    return std::error_code(error ? error : posixFallback, std::generic_category());
#endif
}

void clearLastFileError()
{
#ifdef Q_OS_WIN
    clearLastWindowsFileError();
#else
    errno = 0;
#endif
}

ErrorCode errorCodeOf(const std::error_code& error)
{
    if (error.category() == std::generic_category())
        return {ErrorDomain::posix, error.value()};
    if (error.category() == std::system_category()) {
#ifdef Q_OS_WIN
        return {ErrorDomain::windows, error.value()};
#else
        // Off Windows the system category holds errno values too, so ENOENT gets the same domain
        // from either category.
        return {ErrorDomain::posix, error.value()};
#endif
    }
    return {ErrorDomain::none, error.value()};
}

}
