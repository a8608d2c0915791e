#include "service/error_text.h"

#include "core/app_error.h"
#include "core/app_strings.h"
#include "platform/windows/last_error.h"

#include <QFileDevice>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <optional>

namespace dovetrail {

namespace {

QString textForm(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return fixedTexts::unknownError;
    }
}

// Catching by reference matches types derived from Error too, so a test for a base type also
// covers its descendants.
template <typename Error>
bool isKind(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error&) {
        return true;
    } catch (...) {
        return false;
    }
}

// No value means the error is not a FileSystemError at all; a FileSystemError without a usable
// code still returns one, with domain none.
std::optional<ErrorCode> fileErrorCode(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FileSystemError& e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

// EPERM and EACCES on POSIX, ERROR_ACCESS_DENIED on Windows, SQLITE_PERM and SQLITE_READONLY,
// Qt's PermissionsError. The same number in another domain means something else (5 is EIO,
// SQLITE_BUSY and QFileDevice::OpenError), and a code of no domain is never judged.
bool isPermissionCode(ErrorCode code)
{
    switch (code.domain) {
    case ErrorDomain::posix:
        return code.value == EPERM || code.value == EACCES;
    case ErrorDomain::windows:
        return isWindowsPermissionError(static_cast<unsigned long>(code.value));
    // For example 1032 is SQLITE_READONLY_DBMOVED, and 1032 & 0xff is 8, SQLITE_READONLY.
    case ErrorDomain::sqlite:
        // Extended codes keep the primary one in their low byte.
        return (code.value & 0xff) == SQLITE_PERM || (code.value & 0xff) == SQLITE_READONLY;
    case ErrorDomain::qtFile:
        return code.value == QFileDevice::PermissionsError;
    case ErrorDomain::none:
        break;
    }
    return false;
}

}

QString userErrorMessage(const std::exception_ptr& error)
{
    return textForm(error);
}

QString diagnosticErrorMessage(const std::exception_ptr& error)
{
    const QString message = userErrorMessage(error);
    if (isPermissionError(error) || isPermissionErrorMessage(message))
        return fixedTexts::permissionErrorPrefix + message;
    if (isKind<FileSystemError>(error))
        return fixedTexts::fileSystemErrorPrefix + message;
    if (isKind<TimeoutError>(error))
        return fixedTexts::timeoutPrefix + message;
    return message;
}

bool isPermissionError(const std::exception_ptr& error)
{
    const auto code = fileErrorCode(error);
    if (code && isPermissionCode(*code))
        return true;
    // Reached also when there is a code but not one for permission, so the wording can still
    // decide.
    return isPermissionErrorMessage(textForm(error));
}

void rethrowIfUnreachable(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetworkError&) {
        throw;
    } catch (const TimeoutError&) {
        throw;
    } catch (...) {
    }
}

namespace {

// Whether the error carries one of these codes of its domain.
bool hasFileErrorCode(const std::exception_ptr& error, std::initializer_list<int> posix,
                      std::initializer_list<int> windows)
{
    const auto code = fileErrorCode(error);
    if (!code)
        return false;
    const auto among = [&](std::initializer_list<int> codes) {
        return std::find(codes.begin(), codes.end(), code->value) != codes.end();
    };
    switch (code->domain) {
    case ErrorDomain::posix:
        return among(posix);
    case ErrorDomain::windows:
        return among(windows);
    default:
        return false;
    }
}

}

bool isNameRefusal(const std::exception_ptr& error)
{
    // ERROR_INVALID_NAME, ERROR_BAD_PATHNAME, ERROR_FILENAME_EXCED_RANGE
    return hasFileErrorCode(error, {ENAMETOOLONG, EILSEQ}, {123, 161, 206});
}

bool isPathThroughFile(const std::exception_ptr& error)
{
    // ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY
    return hasFileErrorCode(error, {ENOTDIR}, {3, 267});
}

bool isPermissionErrorMessage(const QString& text)
{
    // Lower case is for the English phrases, which systems capitalize differently. The needles
    // match anywhere in the text, so a message that already has the permission prefix of
    // diagnosticErrorMessage matches as well.
    const QString lower = text.toLower();
    for (const QString& needle : {QStringLiteral("operation not permitted"), QStringLiteral("permission denied"),
                                 QStringLiteral("access is denied"), QStringLiteral("entitlement"),
                                 QStringLiteral("권한")}) {
        if (lower.contains(needle))
            return true;
    }
    return false;
}

QString networkFailureText(QNetworkReply::NetworkError error, const QString& toolkitText)
{
    // Lines and notices are Korean whatever the screens' language.
    const AppStrings strings(QStringLiteral("ko"));
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return strings.connectionRefused();
    case QNetworkReply::HostNotFoundError:
        return strings.hostNotFound();
    case QNetworkReply::SslHandshakeFailedError:
        return strings.secureConnectionFailed();
    case QNetworkReply::TimeoutError:
        return strings.connectionTimedOut();
    case QNetworkReply::RemoteHostClosedError:
        return strings.connectionClosed();
    default:
        return toolkitText;
    }
}

const QString& permissionHintMessage()
{
    return fixedTexts::permissionHint;
}

}
