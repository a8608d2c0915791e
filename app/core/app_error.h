#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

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

// A failed file-system call, with the operating system's error code when there is one.
class FileSystemError : public AppError {
public:
    FileSystemError(QString text, int osErrorCode = 0);
    int osErrorCode() const { return osErrorCode_; }

private:
    int osErrorCode_;
};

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
