#include "sync/direct_upload.h"

#include "core/app_error.h"
#include "core/cancellation.h"
#include "core/fixed_texts.h"
#include "core/last_file_error.h"
#include "service/reply_outcome.h"
#include "sync/upload_transfer.h"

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

}

DirectUpload::DirectUpload(DirectConnectionPool* pool, DirectRoute route, const QUrl& url, const ApiHeaders& headers,
                           QFile& file, std::chrono::milliseconds stallLimit, TransferProgress progress)
    : DirectExchange(pool, route, stallLimit, maxApiAnswerBytes, {})
    , head_(directRequestHead("PUT", route, url, headers, file.size()))
    , file_(file)
    , bodyBytes_(file.size())
    , progress_(std::move(progress))
{
}

void DirectUpload::sendRequest()
{
    socket().write(head_);
    headSent_ = true;
    reportProgress();
    fill();
}

bool DirectUpload::rewind()
{
    headSent_ = false;
    written_ = 0;
    clearLastFileError();
    return file_.seek(0);
}

void DirectUpload::requestDrained()
{
    fill();
    reportProgress();
}

void DirectUpload::fill()
{
    // The handshake's own bytes report written too, before the head may go.
    while (headSent_ && outcome() == Outcome::running && written_ < bodyBytes_
           && socket().bytesToWrite() + socket().encryptedBytesToWrite() < pieceBytes) {
        clearLastFileError();
        const QByteArray piece = file_.read(std::min(pieceBytes, bodyBytes_ - written_));
        if (piece.isEmpty()) {
            // A file that shrank or broke while it was sent.
            finish(Outcome::fileFailed);
            return;
        }
        written_ += piece.size();
        socket().write(piece);
    }
}

void DirectUpload::reportProgress()
{
    if (!progress_ || !headSent_ || outcome() != Outcome::running)
        return;
    const qint64 waiting = socket().bytesToWrite() + socket().encryptedBytesToWrite();
    const qint64 sent = std::clamp<qint64>(written_ - waiting, 0, bodyBytes_);
    if (sent != bodyBytes_ && sinceProgress_.isValid() && sinceProgress_.elapsed() < progressIntervalMs)
        return;
    sinceProgress_.start();
    progress_(sent);
}

QCoro::Task<ApiResponse> uploadFileDirect(DirectConnectionPool* pool, DirectRoute route, QUrl url, ApiHeaders headers,
                                          QFile& file, std::chrono::milliseconds stallLimit,
                                          const Cancellation* cancellation, TransferProgress progress)
{
    // A resend starts again from the file's first byte; what was told sent stays told.
    if (progress) {
        progress = [told = std::make_shared<qint64>(-1), forward = std::move(progress)](qint64 sent) {
            if (sent > *told)
                forward(*told = sent);
        };
    }
    const std::unique_ptr<DirectUpload, DeleteExchangeLater> upload(
        new DirectUpload(pool, std::move(route), url, headers, file, stallLimit, std::move(progress)));
    upload->start(cancellation);
    co_await qCoro(upload.get(), &DirectExchange::finished);

    if (cancellation)
        cancellation->throwIfCancelled();
    switch (upload->outcome()) {
    case DirectUpload::Outcome::answered:
        upload->keepConnection();
        break;
    case DirectUpload::Outcome::stalled:
        throwTransferStalled(stallLimit, fixedTexts::uploadTransferName + file.fileName());
    case DirectUpload::Outcome::outgrown:
        requireAnswerWithinLimit(true, url);
        break;
    case DirectUpload::Outcome::fileFailed:
        throwFileReadError(file.fileName(), lastFileError(EIO));
    default:
        upload->throwConnectionFailure(url);
    }
    HttpAnswerReader& answer = upload->answer();
    co_return ApiResponse{answer.status(), answer.contentType(), answer.takeBody()};
}

}
