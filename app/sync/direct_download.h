#pragma once

#include "service/api_request.h"
#include "service/direct_route.h"
#include "sync/direct_exchange.h"

#include <QByteArray>
#include <QTimer>

#include <chrono>

namespace dovetrail {

// A GET over a connection of the client's own (a DirectExchange's: from the pool and back to it,
// sent once more when a kept connection broke before the answer), on the socket's thread, where
// the network manager's thread would allocate every piece it reads and hand it and the answer over
// between threads. The body is gathered from the socket as it arrives, and the one receiving it is
// told when a batch is worth a disk write, or has waited long enough, instead of at every piece;
// while the receiver has a full batch still to take, the socket is left to hold the rest (within
// its read buffer), so a slow disk holds the transfer back rather than filling memory.
class DirectDownload : public DirectExchange {
    Q_OBJECT
public:
    // A body past bodyLimit ends the download as outgrown.
    DirectDownload(DirectConnectionPool* pool, DirectRoute route, const QUrl& url, const ApiHeaders& headers,
                   std::chrono::milliseconds stallLimit, qint64 bodyLimit);

    // Whether the receiver has something to do: a batch to take, or the exchange has ended.
    bool ready() const { return told_ || outcome() != Outcome::running; }
    bool hasBody() const { return !gathered_.isEmpty(); }
    // The body bytes gathered since the last take; spare, a buffer the receiver is done with,
    // gathers the next ones.
    QByteArray takeBody(QByteArray spare);

signals:
    // ready() has become true for a batch.
    void bodyReady();

private:
    void sendRequest() override;
    bool rewind() override;
    bool requestWhole() const override { return headSent_; }
    void readAnswer() override;
    void gather(QByteArrayView piece);
    void tell();

    QByteArray head_;
    bool headSent_ = false;
    QByteArray wire_;
    QByteArray gathered_;
    bool told_ = false;
    QTimer due_;
};

}
