#include "sync/direct_download.h"

#include <utility>

namespace dovetrail {

namespace {

// What the socket hands over at a time: a few TLS records.
constexpr qsizetype wireBytes = 64 << 10;
// A batch worth a disk write of its own.
constexpr qsizetype batchBytes = 256 << 10;
// Past this much gathered and not taken, the socket keeps the rest, within its read buffer.
constexpr qsizetype gatherLimit = 1 << 20;
constexpr qint64 socketBufferBytes = 1 << 20;
// What arrived is handed on at least this often, so a slow download's file grows on the disk as
// its bytes come.
constexpr int handOnMs = 100;

}

DirectDownload::DirectDownload(DirectConnectionPool* pool, DirectRoute route, const QUrl& url,
                               const ApiHeaders& headers, std::chrono::milliseconds stallLimit, qint64 bodyLimit)
    : DirectExchange(pool, route, stallLimit, bodyLimit, [this](QByteArrayView piece) { gather(piece); })
    , head_(directRequestHead("GET", route, url, headers, std::nullopt))
    , wire_(wireBytes, Qt::Uninitialized)
{
    due_.setSingleShot(true);
    connect(&due_, &QTimer::timeout, this, &DirectDownload::tell);
}

void DirectDownload::sendRequest()
{
    // On each connection the request goes on, a resend's new one too.
    socket().setReadBufferSize(socketBufferBytes);
    socket().write(head_);
    headSent_ = true;
}

bool DirectDownload::rewind()
{
    headSent_ = false;
    return true;
}

void DirectDownload::readAnswer()
{
    // A closing connection is read to its end: the socket goes with what it holds.
    while (outcome() == Outcome::running && (closing() || gathered_.size() < gatherLimit)) {
        const qint64 read = socket().read(wire_.data(), wire_.size());
        if (read <= 0)
            break;
        answer().feed(QByteArrayView(wire_.constData(), read));
        judgeAnswer();
    }
    // Told here, never from inside feed: the one told may take the batch and read on at once,
    // which must not run into the reader while it is still handing on a piece.
    if (gathered_.size() >= batchBytes)
        tell();
}

void DirectDownload::gather(QByteArrayView piece)
{
    if (gathered_.isEmpty() && !told_)
        due_.start(handOnMs);
    gathered_.append(piece);
}

void DirectDownload::tell()
{
    if (told_ || gathered_.isEmpty())
        return;
    told_ = true;
    due_.stop();
    emit bodyReady();
}

QByteArray DirectDownload::takeBody(QByteArray spare)
{
    // A spare still shared with the disk write that used it would be copied on its first append.
    if (!spare.isDetached())
        spare = QByteArray();
    spare.resize(0);
    QByteArray taken = std::exchange(gathered_, std::move(spare));
    told_ = false;
    due_.stop();
    if (outcome() == Outcome::running) {
        // The receiver wrote what came before: the transfer moves.
        moved();
        if (socket().bytesAvailable() > 0)
            readAnswer();
    }
    return taken;
}

}
