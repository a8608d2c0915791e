#pragma once

#include "service/api_request.h"
#include "service/direct_route.h"
#include "sync/direct_exchange.h"
#include "sync/transfer_reply.h"

#include <QElapsedTimer>
#include <QFile>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace dovetrail {

class Cancellation;

// A PUT of an open file over a connection of the client's own, on the route given. The socket's
// thread reads the file in large pieces as the connection drains, where the network manager would
// have its own thread pull the body from this one a few KiB at a time and hand every request and
// answer between threads. The connection is a DirectExchange's: from the pool and back to it, a
// PUT of the same bytes sent once more when a kept connection broke before the answer. Outcomes
// and errors are those of uploadFile.
QCoro::Task<ApiResponse> uploadFileDirect(DirectConnectionPool* pool, DirectRoute route, QUrl url, ApiHeaders headers,
                                          QFile& file,
                                          std::chrono::milliseconds stallLimit, const Cancellation* cancellation,
                                          TransferProgress progress);

// One direct upload: sends the request with the file as its body, read a piece at a time as the
// connection drains, and reads the answer whole.
class DirectUpload : public DirectExchange {
    Q_OBJECT
public:
    DirectUpload(DirectConnectionPool* pool, DirectRoute route, const QUrl& url, const ApiHeaders& headers,
                 QFile& file, std::chrono::milliseconds stallLimit, TransferProgress progress);

private:
    void sendRequest() override;
    bool rewind() override;
    bool requestWhole() const override { return written_ == bodyBytes_; }
    void requestDrained() override;
    void fill();
    void reportProgress();

    QByteArray head_;
    bool headSent_ = false;
    QFile& file_;
    qint64 bodyBytes_;
    qint64 written_ = 0;
    TransferProgress progress_;
    QElapsedTimer sinceProgress_;
};

}
