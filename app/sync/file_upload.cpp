/*
 * Sends a file as the body of an HTTP PUT, read from disk as it goes, and returns the service's
 * answer whatever its status. The file is opened before the request is made, so one that cannot be
 * opened causes no traffic.
 */
#include "sync/file_upload.h"

#include "sync/transfer_reply.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace dovetrail {

namespace {

[[noreturn]] void throwReadError(const QString& path, int error)
{
    throw FileReadError(QStringLiteral("Cannot open file, path = '%1' (OS Error: %2, errno = %3)")
                            .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                            .arg(error),
                        error);
}

}

QCoro::Task<ApiResponse> uploadFile(QNetworkAccessManager* network, QUrl url, ApiHeaders headers, QString filePath,
                                    std::chrono::milliseconds stallLimit)
{
    if (!network)
        throw NetworkError(QStringLiteral("No network connection is set up"));
    auto file = std::make_unique<QFile>(filePath);
    // Cleared first so that an old code is not reported; when the failed open sets none, EIO
    // stands in.
    errno = 0;
    if (!file->open(QIODevice::ReadOnly))
        throwReadError(filePath, errno ? errno : EIO);

    QNetworkRequest request(url);
    // A redirect comes back as an ordinary answer with its status; the body is not sent on to
    // another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());

    QFile* body = file.get();
    TransferReply reply(network->put(request, body));
    // The reply reads from the file until it ends, so it becomes the owner. The unique_ptr lets go
    // only afterwards, leaving the file with an owner throughout.
    body->setParent(reply.get());
    file.release();

    TransferWatch watch(reply.get(), stallLimit);
    const std::shared_ptr<bool> answerTooLarge = limitAnswerSize(reply.get());
    co_await qCoro(reply.get()).waitForFinished();
    watch.stop();

    // The specific causes are tested before the general connection failure, which could otherwise
    // hide them.
    watch.throwIfStalled(QStringLiteral("upload of ") + filePath);
    requireAnswerWithinLimit(*answerTooLarge, url);
    // EIO is given because errno may have changed many times during the wait.
    if (body->error() != QFileDevice::NoError)
        throwReadError(filePath, EIO);
    watch.throwIfConnectionFailed(url);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    co_return ApiResponse{status.toInt(), reply->rawHeader("Content-Type"), reply->readAll()};
}

}
