/*
 * Fills in the application's error types and words failed file-system calls, closing the
 * parenthesis whether or not the number is shown.
 */
#include "core/app_error.h"

#include <utility>

namespace dovetrail {

// text_ has to stay declared before utf8_, which is converted from it during construction.
AppError::AppError(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}

FileSystemError::FileSystemError(QString text) : AppError(std::move(text)) {}

FileSystemError::FileSystemError(QString text, ErrorCode code) : AppError(std::move(text)), code_(code) {}

QString fileErrorText(const QString& action, const QString& path, const std::error_code& error, ErrorNumber number)
{
    QString text = action + QStringLiteral(", path = '") + path + QStringLiteral("' (OS Error: ")
                   + QString::fromLocal8Bit(error.message().c_str());
    if (number == ErrorNumber::shown)
        text += QStringLiteral(", errno = %1").arg(error.value());
    return text + u')';
}

}
