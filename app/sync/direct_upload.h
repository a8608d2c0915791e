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

namespace dovetrail {

class Cancellation;

// A PUT of an open file over a connection of its own, on the route given. The socket's thread
// reads the file in large pieces as the connection drains, where the network manager would have
// its own thread pull the body from this one a few KiB at a time. Outcomes and errors are those
// of uploadFile.
QCoro::Task<ApiResponse> uploadFileDirect(DirectRoute route, QUrl url, ApiHeaders headers, QFile& file,
                                          std::chrono::milliseconds stallLimit, const Cancellation* cancellation,
                                          TransferProgress progress);

// One direct upload's connection: sends the request, reads the answer, and ends (finished) with
// the answer complete or the reason it is not.
class DirectUpload : public QObject {
    Q_OBJECT
public:
    enum class Outcome { running, answered, fileFailed, stalled, aborted, outgrown, connectionFailed };

    DirectUpload(DirectRoute route, const QUrl& url, const ApiHeaders& headers, QFile& file,
                 std::chrono::milliseconds stallLimit, TransferProgress progress);

    void start();
    void abort();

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
    QSslSocket socket_;
    QTimer stall_;
    HttpAnswerReader answer_;
    Outcome outcome_ = Outcome::running;
    QStringList certificateProblems_;
    QAbstractSocket::SocketError socketError_ = QAbstractSocket::UnknownSocketError;
    QString socketErrorText_;
};

}
