#pragma once

#include "service/api_request.h"
#include "service/direct_route.h"
#include "sync/http_answer_reader.h"
#include "sync/transfer_reply.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSslSocket>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace dovetrail {

class Cancellation;
class DirectConnectionPool;

class DirectExchange;

// Ends an exchange still running and deletes it once control is back in the event loop, never
// inside its socket's signal.
struct DeleteExchangeLater {
    void operator()(DirectExchange* exchange) const;
};

// The head of an HTTP/1.1 request with the headers given; the Content-Length one when a body follows.
QByteArray directRequestHead(QByteArrayView method, const DirectRoute& route, const QUrl& url,
                             const ApiHeaders& headers, std::optional<qint64> bodyBytes);

// One request and its answer over a connection of the client's own, new or taken from the pool, on
// the socket's (the caller's) thread: the connection and its TLS set-up on the route, the stall
// clock, the socket's errors and certificate problems, the answer read by an HttpAnswerReader, and
// the connection handed back once the answer left it open. A kept connection that breaks before
// any byte of the answer is the one the server closed while it was idle: the request is sent once
// more on a new connection, since the service cannot have answered it. Ends (finished) with the
// answer complete or the reason it is not. Subclasses send the request and read the answer.
class DirectExchange : public QObject {
    Q_OBJECT
public:
    enum class Outcome { running, answered, fileFailed, stalled, aborted, outgrown, connectionFailed };

    // The connection is the pool's kept one for the route when it holds one.
    DirectExchange(DirectConnectionPool* pool, DirectRoute route, std::chrono::milliseconds stallLimit,
                   qint64 answerLimit, HttpAnswerReader::BodySink sink);
    ~DirectExchange() override;

    // Connects, or sends at once on a kept connection; a raised cancellation aborts the exchange.
    void start(const Cancellation* cancellation);
    void abort();

    Outcome outcome() const { return outcome_; }
    const HttpAnswerReader& answer() const { return answer_; }
    HttpAnswerReader& answer() { return answer_; }
    QAbstractSocket::SocketError socketError() const { return socketError_; }
    // Hands the connection to the pool when the answer came whole and left it open with nothing of
    // the request unsent.
    void keepConnection();
    // Throws the network manager's error for the connection's failure: a refused certificate or
    // handshake, or a failed connection.
    [[noreturn]] void throwConnectionFailure(const QUrl& url) const;

signals:
    void finished();

protected:
    QSslSocket& socket() { return *socket_; }
    // Writes the request's head (and its first body bytes) on the encrypted connection.
    virtual void sendRequest() = 0;
    // Prepares to send the request once more from its start; false when it cannot be.
    virtual bool rewind() = 0;
    // Whether the whole request has been handed to the socket.
    virtual bool requestWhole() const = 0;
    // The socket wrote some of the request.
    virtual void requestDrained() {}
    // Reads what the socket holds into the answer; judgeAnswer then tells whether it ended.
    virtual void readAnswer();
    // The connection is closing: what it still holds is the last of the answer.
    bool closing() const { return closing_; }
    // A byte moved: the stall clock counts from now.
    void moved();
    void judgeAnswer();
    void finish(Outcome outcome);

private:
    void attach();
    void fail(QAbstractSocket::SocketError error);
    void checkStall();

    DirectConnectionPool* pool_;
    DirectRoute route_;
    std::chrono::milliseconds stallLimit_;
    std::unique_ptr<QSslSocket> socket_;
    bool reused_;
    bool closing_ = false;
    bool open_ = false;
    QTimer stall_;
    QElapsedTimer sinceMoved_;
    HttpAnswerReader answer_;
    Outcome outcome_ = Outcome::running;
    QStringList certificateProblems_;
    QAbstractSocket::SocketError socketError_ = QAbstractSocket::UnknownSocketError;
    QString socketErrorText_;
};

}
