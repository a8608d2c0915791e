#pragma once

#include "core/app_error.h"
#include "service/api_request.h"
#include "sync/transfer_reply.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <system_error>

class QNetworkAccessManager;

namespace dovetrail {

class Cancellation;

// The file to upload could not be opened or read.
class FileReadError : public FileSystemError {
public:
    using FileSystemError::FileSystemError;
};

// Throws FileReadError for the file: it could not be opened, or read to its end.
[[noreturn]] void throwFileReadError(const QString& path, const std::error_code& error);

// PUTs the file's bytes, streamed from disk so that a file of any size uploads in constant
// memory. Over the client's own connections (uploadFileDirect) wherever the route allows one: the
// network manager's hand-off of each request and answer between threads costs more than the
// upload of a small file itself. Through the manager otherwise. stallLimit bounds the time without a byte moving, not the whole transfer. Returns
// the response whatever its status; throws FileReadError when the file cannot be opened or
// read, TimeoutError on a stall, and NetworkError when no response arrives or the answer grows
// past maxApiAnswerBytes. A raised cancellation aborts it with OperationCancelled; progress hears
// how many bytes have been sent.
QCoro::Task<ApiResponse> uploadFile(QNetworkAccessManager* network, QUrl url, ApiHeaders headers, QString filePath,
                                    std::chrono::milliseconds stallLimit, const Cancellation* cancellation = nullptr,
                                    TransferProgress progress = {});

}
