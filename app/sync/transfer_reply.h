#pragma once

#include <QNetworkReply>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

namespace dovetrail {

class Cancellation;

// Aborts a reply that is still running and deletes it once the event loop is back: a transfer
// may end inside one of the reply's own signals, where deleting it at once is not allowed.
struct TransferReplyDisposer {
    void operator()(QNetworkReply* reply) const;
};

using TransferReply = std::unique_ptr<QNetworkReply, TransferReplyDisposer>;

// Watches one upload or download: aborts the reply once no byte has moved for the stall limit
// (a limit on silence, not on the whole transfer) and keeps the certificate problems that the
// connection reported, so that the outcome can be told apart once the reply has finished.
class TransferWatch {
public:
    // A cancellation, when given, aborts the transfer too.
    TransferWatch(QNetworkReply* reply, std::chrono::milliseconds stallLimit, const Cancellation* cancellation);
    TransferWatch(const TransferWatch&) = delete;
    TransferWatch& operator=(const TransferWatch&) = delete;

    // Restarts the stall clock for bytes moved outside the reply (written to disk); the reply's
    // own progress restarts it by itself.
    void moved();
    // Stops watching; the reply has finished.
    void stop();
    // Throws OperationCancelled when the cancellation was raised, whatever the transfer's outcome.
    void throwIfCancelled() const;
    // Throws TimeoutError naming the transfer ("upload of ...") when the stall limit ended it.
    void throwIfStalled(const QString& transfer) const;
    // Throws NetworkError when the secure connection was refused, when the connection failed or
    // broke before the response was complete, or when a success's body could not be read.
    void throwIfConnectionFailed(const QUrl& url) const;

private:
    QNetworkReply* reply_;
    std::chrono::milliseconds stallLimit_;
    const Cancellation* cancellation_;
    QTimer stall_;
    bool stalled_ = false;
    QStringList certificateProblems_;
};

}
