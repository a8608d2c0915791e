/*
 * Watches one network reply and aborts it when progress stops for the stall limit, when the
 * cancellation fires or when a download passes its byte limit. The aborts are queued and end the
 * reply later, so the caller learns the cause afterwards from the throwing methods. The stall
 * timer is also the context object of the progress connections, which therefore end with the
 * watch.
 */
#include "sync/transfer_reply.h"

#include "core/app_error.h"
#include "core/cancellation.h"
#include "core/fixed_texts.h"

#include <utility>

namespace dovetrail {

void throwTransferStalled(std::chrono::milliseconds stallLimit, const QString& transfer)
{
    // Divided as a double to keep part seconds: 1500 ms reads 1.5.
    throw TimeoutError(fixedTexts::transferStalled
                           .arg(QString::number(double(stallLimit.count()) / 1000.0), transfer));
}

TransferWatch::TransferWatch(QNetworkReply* reply, std::chrono::milliseconds stallLimit,
                             const Cancellation* cancellation, TransferProgress progress)
    : reply_(reply), stallLimit_(stallLimit), cancellation_(cancellation), progress_(std::move(progress))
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
    const auto onProgress = [this](qint64 bytesMoved) {
        moved();
        if (progress_)
            progress_(bytesMoved);
    };
    QObject::connect(reply_, &QNetworkReply::uploadProgress, &stall_, onProgress);
    QObject::connect(reply_, &QNetworkReply::downloadProgress, &stall_, onProgress);
    // A finished reply may wait to be read, while its bytes go to the disk, without stalling.
    QObject::connect(reply_, &QNetworkReply::finished, &stall_, [this] { stall_.stop(); });
    collectCertificateProblems(reply_, &stall_, certificateProblems_);
    // A reply already finished will not emit finished again to stop the timer, so the timer is not
    // started.
    if (!reply_->isFinished())
        moved();
}

void TransferWatch::limitBytes(qint64 limit)
{
    QObject::connect(reply_, &QNetworkReply::downloadProgress, &stall_, [this, limit](qint64 received, qint64 total) {
        // An unknown total is -1 and passes, leaving received to decide. With a limit of 1000, an
        // announced total of 5000 aborts at the first progress signal.
        if (outgrown_ || (received <= limit && total <= limit))
            return;
        outgrown_ = true;
        QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
    });
}

void TransferWatch::moved()
{
    // Progress arriving between the stall and its queued abort must not start the timer again.
    if (!stalled_)
        stall_.start(stallLimit_);
}

void TransferWatch::stop()
{
    stall_.stop();
    // The timeout connection runs the other way, from stall_ to reply_, and stays; the stopped
    // timer no longer fires it.
    QObject::disconnect(reply_, nullptr, &stall_, nullptr);
    if (cancellation_)
        QObject::disconnect(cancellation_, nullptr, &stall_, nullptr);
}

void TransferWatch::throwIfCancelled() const
{
    if (cancellation_)
        cancellation_->throwIfCancelled();
}

void TransferWatch::throwIfStalled(const QString& transfer) const
{
    if (stalled_)
        throwTransferStalled(stallLimit_, transfer);
}

void TransferWatch::throwIfConnectionFailed(const QUrl& url) const
{
    requireCompleteReply(*reply_, url, certificateProblems_);
}

}
