#include "sync/transfer_reply.h"

#include "core/app_error.h"
#include "core/cancellation.h"
#include "core/operation_stop.h"
#include "service/api_request.h"

#include <QNetworkRequest>
#include <QSslError>

namespace dovetrail {

void TransferReplyDisposer::operator()(QNetworkReply* reply) const
{
    reply->disconnect();
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

TransferWatch::TransferWatch(QNetworkReply* reply, std::chrono::milliseconds stallLimit,
                             const Cancellation* cancellation)
    : reply_(reply), stallLimit_(stallLimit), cancellation_(cancellation)
{
    if (cancellation_) {
        QObject::connect(cancellation_, &Cancellation::cancelled, &stall_, [this] {
            QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
        });
    }
    stall_.setSingleShot(true);
    QObject::connect(&stall_, &QTimer::timeout, reply_, [this] {
        stalled_ = true;
        // Queued: the transfer may end, and this watch with its timer go, as the reply finishes.
        QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    QObject::connect(reply_, &QNetworkReply::uploadProgress, &stall_, [this] { moved(); });
    QObject::connect(reply_, &QNetworkReply::downloadProgress, &stall_, [this] { moved(); });
    QObject::connect(reply_, &QNetworkReply::sslErrors, &stall_, [this](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            certificateProblems_ << error.errorString();
    });
    stall_.start(stallLimit_);
}

void TransferWatch::moved()
{
    if (!stalled_)
        stall_.start(stallLimit_);
}

void TransferWatch::stop()
{
    stall_.stop();
    QObject::disconnect(reply_, nullptr, &stall_, nullptr);
    if (cancellation_)
        QObject::disconnect(cancellation_, nullptr, &stall_, nullptr);
}

void TransferWatch::throwIfCancelled() const
{
    if (cancellation_ && cancellation_->isCancelled())
        throw OperationCancelled();
}

void TransferWatch::throwIfStalled(const QString& transfer) const
{
    if (stalled_)
        throw TimeoutError(QStringLiteral("No data moved for %1 s during the %2")
                               .arg(QString::number(double(stallLimit_.count()) / 1000.0), transfer));
}

void TransferWatch::throwIfConnectionFailed(const QUrl& url) const
{
    const QNetworkReply::NetworkError error = reply_->error();
    if (!certificateProblems_.isEmpty() || error == QNetworkReply::SslHandshakeFailedError)
        throw NetworkError(QStringLiteral("Secure connection to %1 refused: %2")
                               .arg(url.host(), certificateProblems_.isEmpty() ? reply_->errorString()
                                                                               : certificateProblems_.join(u"; ")));
    // Qt numbers the connection errors (1-99) and the proxy errors (101-199) below the
    // content, protocol and server groups; such a reply has no complete response.
    const bool connectionFailed = error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    if (connectionFailed || !reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        throw NetworkError(QStringLiteral("Connection to %1 failed: %2").arg(url.host(), reply_->errorString()));
    requireReadableSuccess(*reply_, url);
}

}
