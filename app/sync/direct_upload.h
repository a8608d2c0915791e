#pragma once

#include "service/api_request.h"
#include "service/direct_route.h"
#include "sync/http_answer_reader.h"
#include "sync/transfer_reply.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSslSocket>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace dovetrail {

class Cancellation;

class DirectConnectionPool;

// A PUT of an open file over a connection of the client's own, on the route given. The socket's
// thread reads the file in large pieces as the connection drains, where the network manager would
// have its own thread pull the body from this one a few KiB at a time and hand every request and
// answer between threads. The connection comes from the pool when it holds one for the route and
// goes back to it after an answer that leaves it open. A kept connection that breaks before any
// byte of an answer is retried once on a new one: the service cannot have answered, and a PUT of
// the same bytes may be sent again. Outcomes and errors are those of uploadFile.
QCoro::Task<ApiResponse> uploadFileDirect(DirectConnectionPool* pool, DirectRoute route, QUrl url, ApiHeaders headers,
                                          QFile& file,
                                          std::chrono::milliseconds stallLimit, const Cancellation* cancellation,
                                          TransferProgress progress);

// One direct upload on a connection, new or kept open from an earlier upload: sends the request,
// reads the answer, and ends (finished) with the answer complete or the reason it is not.
class DirectUpload : public QObject {
    Q_OBJECT
public:
    enum class Outcome { running, answered, fileFailed, stalled, aborted, outgrown, connectionFailed };

    DirectUpload(DirectRoute route, const QUrl& url, const ApiHeaders& headers, QFile& file,
                 std::chrono::milliseconds stallLimit, TransferProgress progress,
                 std::unique_ptr<QSslSocket> keptOpen = nullptr);

    void start();
    void abort();

    bool reusedConnection() const { return reused_; }
    // The connection, once the answer came whole and left it open with nothing of the request
    // unsent; none otherwise.
    std::unique_ptr<QSslSocket> takeOpenConnection();
    Outcome outcome() const { return outcome_; }
    HttpAnswerReader& answer() { return answer_; }
    const QStringList& certificateProblems() const { return certificateProblems_; }
    QAbstractSocket::SocketError socketError() const { return socketError_; }
    QString socketErrorText() const { return socketErrorText_; }

signals:
    void finished();

private:
    void sendHead();
    void fill();
    void readAnswer();
    void reportProgress();
    void fail(QAbstractSocket::SocketError error);
    void finish(Outcome outcome);

    DirectRoute route_;
    QByteArray head_;
    bool headSent_ = false;
    QFile& file_;
    qint64 bodyBytes_;
    qint64 written_ = 0;
    std::chrono::milliseconds stallLimit_;
    TransferProgress progress_;
    QElapsedTimer sinceProgress_;
    bool reused_;
    std::unique_ptr<QSslSocket> socket_;
    bool open_ = false;
    QTimer stall_;
    HttpAnswerReader answer_;
    Outcome outcome_ = Outcome::running;
    QStringList certificateProblems_;
    QAbstractSocket::SocketError socketError_ = QAbstractSocket::UnknownSocketError;
    QString socketErrorText_;
};

}
