/*
 * Carries one HTTPS request and its answer over a QSslSocket, driven by the socket's signals
 * rather than by blocking calls. start sends at once on a kept connection or connects first;
 * arriving bytes go to the answer reader, whose state decides when to stop. Success, stall, abort
 * and socket errors all end in finish, which sets the outcome once and queues finished. The caller
 * waits for that signal before keepConnection or throwConnectionFailure.
 */
#include "sync/direct_exchange.h"

#include "core/cancellation.h"
#include "service/reply_outcome.h"
#include "sync/direct_connection_pool.h"

#include <QNetworkReply>
#include <QSslError>

#include <utility>

namespace dovetrail {

namespace {

// The network manager's error for a socket's, so that both paths fail with the same words.
QNetworkReply::NetworkError replyError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

}

void DeleteExchangeLater::operator()(DirectExchange* exchange) const
{
    exchange->abort();
    exchange->deleteLater();
}

QByteArray directRequestHead(QByteArrayView method, const DirectRoute& route, const QUrl& url,
                             const ApiHeaders& headers, std::optional<qint64> bodyBytes)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    // A request line needs a target: a URL with no path and the query x=1 gives /?x=1.
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = method.toByteArray() + ' ' + target + " HTTP/1.1\r\nHost: " + route.hostHeader + "\r\n";
    for (const auto& [name, value] : headers)
        head += name.toUtf8() + ": " + value.toUtf8() + "\r\n";
    // A body of 0 bytes still gets Content-Length: 0; only an absent count leaves the header out.
    if (bodyBytes)
        head += "Content-Length: " + QByteArray::number(*bodyBytes) + "\r\n";
    return head + "\r\n";
}

DirectExchange::DirectExchange(DirectConnectionPool* pool, DirectRoute route, std::chrono::milliseconds stallLimit,
                               qint64 answerLimit, HttpAnswerReader::BodySink sink)
    : pool_(pool)
    , route_(std::move(route))
    , stallLimit_(stallLimit)
    , socket_(pool_ ? pool_->take(route_) : nullptr)
    , reused_(socket_ != nullptr)
    , answer_(answerLimit, std::move(sink))
{
    stall_.setSingleShot(true);
    connect(&stall_, &QTimer::timeout, this, &DirectExchange::checkStall);
    if (!socket_)
        socket_ = std::make_unique<QSslSocket>();
    attach();
}

DirectExchange::~DirectExchange()
{
    // Null once the pool has taken the connection. Otherwise the signals are cut before abort,
    // whose disconnected would call fail on an object half destroyed.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void DirectExchange::attach()
{
    QSslSocket* socket = socket_.get();
    // A kept connection is already encrypted, so encrypted will not come again and start sends the
    // request itself.
    if (!reused_) {
        socket->setProxy(route_.proxy);
        if (route_.secure)
            route_.secure(*socket);
        connect(socket, &QSslSocket::connected, this, &DirectExchange::moved);
        connect(socket, &QSslSocket::encrypted, this, [this] {
            moved();
            sendRequest();
        });
    }
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] {
        moved();
        requestDrained();
    });
    connect(socket, &QSslSocket::readyRead, this, [this] {
        moved();
        readAnswer();
    });
    // The problems are only noted here, not ignored, so that throwConnectionFailure can name them.
    connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            certificateProblems_ << error.errorString();
    });
    // A server's close can raise both signals; the second finds the outcome set, or the old
    // socket's signals cut, and does nothing.
    connect(socket, &QSslSocket::errorOccurred, this, &DirectExchange::fail);
    connect(socket, &QSslSocket::disconnected, this, [this] { fail(QAbstractSocket::RemoteHostClosedError); });
}

void DirectExchange::start(const Cancellation* cancellation)
{
    if (cancellation) {
        connect(cancellation, &Cancellation::cancelled, this, &DirectExchange::abort);
        // Checked as well as connected, since a cancellation raised earlier sends no further
        // signal. finished is queued, so a caller that starts waiting after start returns still
        // gets it.
        if (cancellation->isCancelled()) {
            abort();
            return;
        }
    }
    // The clock starts here, so a connection that never opens counts as a stall too.
    moved();
    if (reused_) {
        sendRequest();
    } else {
        socket_->connectToHostEncrypted(route_.host, route_.port, route_.peerName);
    }
}

void DirectExchange::abort()
{
    finish(Outcome::aborted);
}

void DirectExchange::moved()
{
    // Restarting a timer for every piece costs more than the piece; the timer checks instead.
    sinceMoved_.start();
    if (outcome_ == Outcome::running && !stall_.isActive())
        stall_.start(stallLimit_);
}

void DirectExchange::checkStall()
{
    // With a limit of 30000 ms and the last byte at 20000 ms, the timer fires at 30000, finds
    // 10000 elapsed and waits 20000 more, so the stall is declared at 50000.
    const qint64 left = stallLimit_.count() - sinceMoved_.elapsed();
    if (left > 0)
        stall_.start(int(left));
    else
        finish(Outcome::stalled);
}

void DirectExchange::readAnswer()
{
    answer_.feed(socket_->readAll());
    judgeAnswer();
}

void DirectExchange::judgeAnswer()
{
    switch (answer_.state()) {
    case HttpAnswerReader::State::complete:
        finish(Outcome::answered);
        break;
    case HttpAnswerReader::State::tooLarge:
        finish(Outcome::outgrown);
        break;
    case HttpAnswerReader::State::malformed:
        socketError_ = QAbstractSocket::UnknownSocketError;
        socketErrorText_ = QStringLiteral("The answer is not HTTP");
        finish(Outcome::connectionFailed);
        break;
    default:
        break;
    }
}

void DirectExchange::fail(QAbstractSocket::SocketError error)
{
    if (outcome_ != Outcome::running)
        return;
    // What arrived with the close is still the answer's.
    closing_ = true;
    readAnswer();
    if (outcome_ != Outcome::running)
        return;
    // An HTTP/1.1 answer without a stated length ends where the connection does, so the server's
    // close, unlike other errors, is passed to the reader and may complete the answer.
    if (error == QAbstractSocket::RemoteHostClosedError)
        answer_.closed();
    if (answer_.complete()) {
        finish(Outcome::answered);
        return;
    }
    if (reused_ && !answer_.started()) {
        // Called from the old socket's own signal: it goes once that signal has returned.
        QSslSocket* broken = socket_.release();
        broken->disconnect(this);
        broken->abort();
        broken->deleteLater();
        socket_ = std::make_unique<QSslSocket>();
        // Cleared before attach, which sets up proxy, TLS and the encrypted handler only for a new
        // connection; it also keeps a second failure from sending the request a third time.
        reused_ = false;
        closing_ = false;
        attach();
        if (!rewind()) {
            finish(Outcome::fileFailed);
            return;
        }
        socket_->connectToHostEncrypted(route_.host, route_.port, route_.peerName);
        return;
    }
    socketError_ = error;
    socketErrorText_ = socket_->errorString();
    finish(Outcome::connectionFailed);
}

// The first outcome stands and later calls do nothing. A connection stays open only with no byte
// left in either direction: unread bytes would be taken for the start of the next answer on it.
void DirectExchange::finish(Outcome outcome)
{
    if (outcome_ != Outcome::running)
        return;
    outcome_ = outcome;
    stall_.stop();
    socket_->disconnect(this);
    // A server that answered before it had the whole request may not have read the rest.
    open_ = outcome == Outcome::answered && answer_.keepsConnection() && requestWhole()
            && socket_->bytesToWrite() == 0 && socket_->encryptedBytesToWrite() == 0 && socket_->bytesAvailable() == 0
            && socket_->state() == QAbstractSocket::ConnectedState;
    if (!open_)
        socket_->abort();
    // Queued: the awaiting coroutine deletes this exchange, not inside the socket's own signal.
    QMetaObject::invokeMethod(this, &DirectExchange::finished, Qt::QueuedConnection);
}

void DirectExchange::keepConnection()
{
    // The answer stays readable afterwards, but socket() must not be used once the connection has
    // moved to the pool. Without a pool it stays here and the destructor closes it.
    if (open_ && pool_)
        pool_->keep(route_, std::move(socket_));
    open_ = false;
}

void DirectExchange::throwConnectionFailure(const QUrl& url) const
{
    const QNetworkReply::NetworkError error = replyError(socketError_);
    // A noted certificate problem decides, even when the socket's own error is a different one.
    if (!certificateProblems_.isEmpty() || error == QNetworkReply::SslHandshakeFailedError)
        throwSecureConnectionRefused(url, certificateProblems_, error, socketErrorText_);
    throwConnectionFailed(url, error, socketErrorText_);
}

}
