#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <system_error>

namespace dovetrail {

// Base of the errors the application raises; the text is what a user or a log line shows.
class AppError : public std::exception {
public:
    explicit AppError(QString text);
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString text_;
    QByteArray utf8_;
};

// A refusal or failure the application words for the user itself; shown as it stands.
class UserError : public AppError {
public:
    using AppError::AppError;
};

class TimeoutError : public AppError {
public:
    using AppError::AppError;
};

// Where an error code comes from. The same number means different things in each: 5 is EIO on
// POSIX, access denied on Windows, SQLITE_BUSY in SQLite and an open failure in Qt.
enum class ErrorDomain { none, posix, windows, sqlite, qtFile };

struct ErrorCode {
    ErrorDomain domain = ErrorDomain::none;
    // errno, GetLastError(), SQLite's (extended) result code or QFileDevice::FileError.
    int value = 0;

    friend bool operator==(const ErrorCode&, const ErrorCode&) = default;
};

// A failed file-system call, with the code it failed with when there is one.
class FileSystemError : public AppError {
public:
    explicit FileSystemError(QString text);
    FileSystemError(QString text, ErrorCode code);
    ErrorCode code() const { return code_; }

private:
    ErrorCode code_;
};

// Whether a failed call's text ends with the call's code.
enum class ErrorNumber { shown, omitted };

// The text of a failed file-system call: "<action>, path = '<path>' (OS Error: <the system's
// description>, errno = <code>)", the action worded like "Cannot write file".
QString fileErrorText(const QString& action, const QString& path, const std::error_code& error,
                      ErrorNumber number = ErrorNumber::shown);

// Data that does not have the expected shape.
class FormatError : public AppError {
public:
    using AppError::AppError;
};

// The connection failed, or the service could not be reached.
class NetworkError : public AppError {
public:
    using AppError::AppError;
};

}
