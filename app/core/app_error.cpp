#include "core/app_error.h"

#include <utility>

namespace dovetrail {

AppError::AppError(QString text) : text_(std::move(text)), utf8_(text_.toUtf8()) {}

FileSystemError::FileSystemError(QString text, int osErrorCode)
    : AppError(std::move(text)), osErrorCode_(osErrorCode) {}

}
