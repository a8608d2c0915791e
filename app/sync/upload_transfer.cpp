/*
 * Uploads one file with an HTTP PUT as a coroutine. The file is opened before a route is picked,
 * so an unreadable path fails without any request. A direct route hands the work on to
 * uploadFileDirect; otherwise the network manager streams the file under a TransferWatch, and once
 * the reply has finished the possible failures are tested in a fixed order before the response is
 * built.
 */
#include "sync/upload_transfer.h"

#include "core/fixed_texts.h"
#include "core/last_file_error.h"
#include "service/direct_route.h"
#include "sync/direct_connection_pool.h"
#include "sync/direct_upload.h"
#include "sync/transfer_reply.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace dovetrail {

void throwFileReadError(const QString& path, const std::error_code& error)
{
    throw FileReadError(fileErrorText(fixedTexts::cannotOpenFile, path, error), errorCodeOf(error));
}

QCoro::Task<ApiResponse> uploadFile(QNetworkAccessManager* network, QUrl url, ApiHeaders headers, QString filePath,
                                    std::chrono::milliseconds stallLimit, const Cancellation* cancellation,
                                    TransferProgress progress)
{
    if (!network)
        throw NetworkError(QStringLiteral("No network connection is set up"));
    auto file = std::make_unique<QFile>(filePath);
    // Cleared first, so that the code read after a failed open cannot stem from an earlier file
    // call.
    clearLastFileError();
    if (!file->open(QIODevice::ReadOnly))
        throwFileReadError(filePath, lastFileError(EIO));
    if (std::optional<DirectRoute> route = directRouteFor(network, url))
        co_return co_await uploadFileDirect(DirectConnectionPool::of(network), std::move(*route), std::move(url),
                                            std::move(headers), *file, stallLimit, cancellation, std::move(progress));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());

    // The manager reads from the file until the reply has finished, so the reply becomes its
    // owner; release() then leaves exactly one owner.
    QFile* body = file.get();
    TransferReply reply(network->put(request, body));
    body->setParent(reply.get());
    file.release();

    TransferWatch watch(reply.get(), stallLimit, cancellation, std::move(progress));
    const std::shared_ptr<bool> answerTooLarge = limitAnswerSize(reply.get());
    co_await qCoro(reply.get()).waitForFinished();
    watch.stop();

    // An aborted reply also ends with a network error, so the specific causes are tested first;
    // with throwIfConnectionFailed ahead of them, a stall would surface as a NetworkError.
    watch.throwIfCancelled();
    watch.throwIfStalled(fixedTexts::uploadTransferName + filePath);
    requireAnswerWithinLimit(*answerTooLarge, url);
    if (body->error() != QFileDevice::NoError)
        // The network layer read the file; the code of its failure is long gone.
        throwFileReadError(filePath, std::error_code(EIO, std::generic_category()));
    watch.throwIfConnectionFailed(url);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    co_return ApiResponse{status.toInt(), reply->rawHeader("Content-Type"), reply->readAll()};
}

}
