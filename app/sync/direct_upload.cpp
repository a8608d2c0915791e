#include "sync/direct_upload.h"

#include "core/fixed_texts.h"

#include "core/app_error.h"
#include "core/cancellation.h"
#include "core/last_file_error.h"
#include "service/reply_outcome.h"
#include "sync/direct_connection_pool.h"
#include "sync/upload_transfer.h"

#include <QNetworkReply>
#include <QSslError>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace dovetrail {

namespace {

// The file is read a piece at a time whenever less than a piece waits to be sent: large enough
// that reading and encrypting cost little per byte, small enough to keep memory flat.
constexpr qint64 pieceBytes = qint64(1) << 20;
// Progress is told at most this often, besides the first and the last, as the network manager does.
constexpr qint64 progressIntervalMs = 100;

QByteArray requestHead(const DirectRoute& route, const QUrl& url, const ApiHeaders& headers, qint64 bodyBytes)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = "PUT " + target + " HTTP/1.1\r\nHost: " + route.hostHeader + "\r\n";
    for (const auto& [name, value] : headers)
        head += name.toUtf8() + ": " + value.toUtf8() + "\r\n";
    head += "Content-Length: " + QByteArray::number(bodyBytes) + "\r\n\r\n";
    return head;
}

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

DirectUpload::DirectUpload(DirectRoute route, const QUrl& url, const ApiHeaders& headers, QFile& file,
                           std::chrono::milliseconds stallLimit, TransferProgress progress,
                           std::unique_ptr<QSslSocket> keptOpen)
    : route_(std::move(route))
    , head_(requestHead(route_, url, headers, file.size()))
    , file_(file)
    , bodyBytes_(file.size())
    , stallLimit_(stallLimit)
    , progress_(std::move(progress))
    , reused_(keptOpen != nullptr)
    , socket_(reused_ ? std::move(keptOpen) : std::make_unique<QSslSocket>())
    , answer_(maxApiAnswerBytes)
{
    stall_.setSingleShot(true);
    connect(&stall_, &QTimer::timeout, this, [this] { finish(Outcome::stalled); });
    QSslSocket* socket = socket_.get();
    if (!reused_) {
        socket->setProxy(route_.proxy);
        if (route_.secure)
            route_.secure(*socket);
        connect(socket, &QSslSocket::connected, this, [this] { stall_.start(stallLimit_); });
        connect(socket, &QSslSocket::encrypted, this, &DirectUpload::sendHead);
    }
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] {
        stall_.start(stallLimit_);
        fill();
        reportProgress();
    });
    connect(socket, &QSslSocket::readyRead, this, &DirectUpload::readAnswer);
    connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            certificateProblems_ << error.errorString();
    });
    connect(socket, &QSslSocket::errorOccurred, this, &DirectUpload::fail);
    connect(socket, &QSslSocket::disconnected, this, [this] { fail(QAbstractSocket::RemoteHostClosedError); });
}

void DirectUpload::start()
{
    stall_.start(stallLimit_);
    if (reused_)
        sendHead();
    else
        socket_->connectToHostEncrypted(route_.host, route_.port, route_.peerName);
}

std::unique_ptr<QSslSocket> DirectUpload::takeOpenConnection()
{
    return open_ ? std::move(socket_) : nullptr;
}

void DirectUpload::abort()
{
    finish(Outcome::aborted);
}

void DirectUpload::sendHead()
{
    stall_.start(stallLimit_);
    socket_->write(head_);
    headSent_ = true;
    reportProgress();
    fill();
}

void DirectUpload::fill()
{
    // The handshake's own bytes report written too, before the head may go.
    while (headSent_ && outcome_ == Outcome::running && written_ < bodyBytes_
           && socket_->bytesToWrite() + socket_->encryptedBytesToWrite() < pieceBytes) {
        clearLastFileError();
        const QByteArray piece = file_.read(std::min(pieceBytes, bodyBytes_ - written_));
        if (piece.isEmpty()) {
            // A file that shrank or broke while it was sent.
            finish(Outcome::fileFailed);
            return;
        }
        written_ += piece.size();
        socket_->write(piece);
    }
}

void DirectUpload::reportProgress()
{
    if (!progress_ || !headSent_ || outcome_ != Outcome::running)
        return;
    const qint64 waiting = socket_->bytesToWrite() + socket_->encryptedBytesToWrite();
    const qint64 sent = std::clamp<qint64>(written_ - waiting, 0, bodyBytes_);
    if (sent != bodyBytes_ && sinceProgress_.isValid() && sinceProgress_.elapsed() < progressIntervalMs)
        return;
    sinceProgress_.start();
    progress_(sent);
}

void DirectUpload::readAnswer()
{
    stall_.start(stallLimit_);
    answer_.feed(socket_->readAll());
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

void DirectUpload::fail(QAbstractSocket::SocketError error)
{
    if (outcome_ != Outcome::running)
        return;
    // What arrived with the close is still the answer's.
    if (socket_->bytesAvailable() > 0)
        answer_.feed(socket_->readAll());
    if (error == QAbstractSocket::RemoteHostClosedError)
        answer_.closed();
    if (answer_.complete()) {
        finish(Outcome::answered);
        return;
    }
    socketError_ = error;
    socketErrorText_ = socket_->errorString();
    finish(Outcome::connectionFailed);
}

void DirectUpload::finish(Outcome outcome)
{
    if (outcome_ != Outcome::running)
        return;
    outcome_ = outcome;
    stall_.stop();
    socket_->disconnect(this);
    // A server that answered before it had the whole body may not have read the rest.
    open_ = outcome == Outcome::answered && answer_.keepsConnection() && written_ == bodyBytes_
            && socket_->bytesToWrite() == 0 && socket_->encryptedBytesToWrite() == 0
            && socket_->state() == QAbstractSocket::ConnectedState;
    if (!open_)
        socket_->abort();
    // Queued: the awaiting coroutine deletes this upload, not inside the socket's own signal.
    QMetaObject::invokeMethod(this, &DirectUpload::finished, Qt::QueuedConnection);
}

QCoro::Task<ApiResponse> uploadFileDirect(DirectConnectionPool* pool, DirectRoute route, QUrl url, ApiHeaders headers,
                                          QFile& file, std::chrono::milliseconds stallLimit,
                                          const Cancellation* cancellation, TransferProgress progress)
{
    using Owned = std::unique_ptr<DirectUpload, void (*)(DirectUpload*)>;
    const auto deleteLater = [](DirectUpload* done) { done->deleteLater(); };
    // A resend starts again from the file's first byte; what was told sent stays told.
    if (progress) {
        progress = [told = std::make_shared<qint64>(-1), forward = std::move(progress)](qint64 sent) {
            if (sent > *told)
                forward(*told = sent);
        };
    }
    std::unique_ptr<QSslSocket> keptOpen = pool ? pool->take(route) : nullptr;
    Owned upload(nullptr, deleteLater);
    for (;;) {
        upload = Owned(new DirectUpload(route, url, headers, file, stallLimit, progress, std::move(keptOpen)),
                       deleteLater);
        if (cancellation)
            QObject::connect(cancellation, &Cancellation::cancelled, upload.get(), &DirectUpload::abort);
        if (cancellation && cancellation->isCancelled())
            upload->abort();
        else
            upload->start();
        co_await qCoro(upload.get(), &DirectUpload::finished);
        const bool resend = upload->reusedConnection() && upload->outcome() == DirectUpload::Outcome::connectionFailed
                            && !upload->answer().started();
        if (!resend)
            break;
        clearLastFileError();
        if (!file.seek(0))
            throwFileReadError(file.fileName(), lastFileError(EIO));
    }

    if (cancellation)
        cancellation->throwIfCancelled();
    switch (upload->outcome()) {
    case DirectUpload::Outcome::answered:
        if (std::unique_ptr<QSslSocket> open = upload->takeOpenConnection(); open && pool)
            pool->keep(route, std::move(open));
        break;
    case DirectUpload::Outcome::stalled:
        throwTransferStalled(stallLimit, fixedTexts::uploadTransferName + file.fileName());
    case DirectUpload::Outcome::outgrown:
        requireAnswerWithinLimit(true, url);
        break;
    case DirectUpload::Outcome::fileFailed:
        throwFileReadError(file.fileName(), lastFileError(EIO));
    default: {
        const QNetworkReply::NetworkError error = replyError(upload->socketError());
        if (!upload->certificateProblems().isEmpty() || error == QNetworkReply::SslHandshakeFailedError)
            throwSecureConnectionRefused(url, upload->certificateProblems(), error, upload->socketErrorText());
        throwConnectionFailed(url, error, upload->socketErrorText());
    }
    }
    HttpAnswerReader& answer = upload->answer();
    co_return ApiResponse{answer.status(), answer.contentType(), answer.takeBody()};
}

}
