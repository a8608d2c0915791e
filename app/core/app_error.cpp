/*
 * Builds the errors; text_ is declared before utf8_, so the bytes what() returns are converted
 * from the text already moved in.
 */
#include "core/app_error.h"

#include <utility>

namespace dovetrail {

AppError::AppError(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}

FileSystemError::FileSystemError(QString text) : AppError(std::move(text)) {}

FileSystemError::FileSystemError(QString text, ErrorCode code) : AppError(std::move(text)), code_(code) {}

}
