#include "sync/file_upload.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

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
    errno = 0;
    if (!file->open(QIODevice::ReadOnly))
        throwReadError(filePath, errno ? errno : EIO);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());

    QFile* body = file.get();
    std::unique_ptr<QNetworkReply> reply(network->put(request, body));
    body->setParent(reply.get());
    file.release();

    // Every byte sent or received restarts the stall clock.
    QTimer stall;
    stall.setSingleShot(true);
    bool stalled = false;
    QObject::connect(&stall, &QTimer::timeout, reply.get(), [&] {
        stalled = true;
        reply->abort();
    });
    const auto moved = [&stall, stallLimit] { stall.start(stallLimit); };
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &stall, moved);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &stall, moved);
    QStringList certificateProblems;
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(), [&](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            certificateProblems << error.errorString();
    });
    stall.start(stallLimit);
    co_await qCoro(reply.get()).waitForFinished();
    reply->disconnect();
    stall.stop();

    if (stalled)
        throw TimeoutError(QStringLiteral("No data moved for %1 s during the upload of %2")
                               .arg(double(stallLimit.count()) / 1000.0)
                               .arg(filePath));
    if (body->error() != QFileDevice::NoError)
        throwReadError(filePath, EIO);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!certificateProblems.isEmpty() || reply->error() == QNetworkReply::SslHandshakeFailedError)
        throw NetworkError(QStringLiteral("Secure connection to %1 refused: %2")
                               .arg(url.host(), certificateProblems.isEmpty() ? reply->errorString()
                                                                              : certificateProblems.join(u"; ")));
    if (!status.isValid() || (reply->error() > QNetworkReply::NoError
                              && reply->error() < QNetworkReply::ContentAccessDenied))
        throw NetworkError(QStringLiteral("Connection to %1 failed: %2").arg(url.host(), reply->errorString()));
    co_return ApiResponse{status.toInt(), reply->rawHeader("Content-Type"), reply->readAll()};
}

}
