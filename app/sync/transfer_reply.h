#pragma once

#include "service/reply_outcome.h"

#include <QNetworkReply>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace dovetrail {

class Cancellation;

using TransferReply = OwnedReply;

// Told how many of a transfer's bytes have moved so far, as the network reports them.
using TransferProgress = std::function<void(qint64 bytesMoved)>;

// The TimeoutError of a transfer ("업로드 <path>") that the stall limit ended.
[[noreturn]] void throwTransferStalled(std::chrono::milliseconds stallLimit, const QString& transfer);

// Watches one upload or download: aborts the reply once no byte has moved for the stall limit
// (a limit on silence, not on the whole transfer) and keeps the certificate problems that the
// connection reported, so that the outcome can be told apart once the reply has finished.
class TransferWatch {
public:
    // A cancellation, when given, aborts the transfer too; progress, when given, hears of every
    // byte count the reply reports.
    TransferWatch(QNetworkReply* reply, std::chrono::milliseconds stallLimit, const Cancellation* cancellation,
                  TransferProgress progress = {});
    TransferWatch(const TransferWatch&) = delete;
    TransferWatch& operator=(const TransferWatch&) = delete;

    // Aborts the transfer once more than this many bytes have arrived or are announced.
    void limitBytes(qint64 limit);
    // Whether limitBytes aborted it.
    bool outgrown() const { return outgrown_; }
    // Restarts the stall clock for bytes moved outside the reply (written to disk); the reply's
    // own progress restarts it by itself.
    void moved();
    // Stops watching; the reply has finished.
    void stop();
    // Throws OperationCancelled when the cancellation was raised, whatever the transfer's outcome.
    void throwIfCancelled() const;
    // Throws TimeoutError naming the transfer ("업로드 <path>") when the stall limit ended it.
    void throwIfStalled(const QString& transfer) const;
    // Throws NetworkError unless the reply carries a complete response (requireCompleteReply).
    void throwIfConnectionFailed(const QUrl& url) const;

private:
    QNetworkReply* reply_;
    std::chrono::milliseconds stallLimit_;
    const Cancellation* cancellation_;
    TransferProgress progress_;
    QTimer stall_;
    bool stalled_ = false;
    bool outgrown_ = false;
    QStringList certificateProblems_;
};

}
