#include "sync/download_transfer.h"

#include "core/cancellation.h"
#include "core/fixed_texts.h"
#include "core/last_file_error.h"
#include "core/worker.h"
#include "service/direct_route.h"
#include "sync/conflict_copy.h"
#include "sync/default_folders.h"
#include "sync/direct_connection_pool.h"
#include "sync/direct_download.h"
#include "sync/file_system.h"
#include "sync/path_rules.h"
#include "sync/transfer_reply.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <coroutine>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <stdio.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace dovetrail {

namespace {

// Qt stops reading from the connection while this much waits unread, so a slow disk holds the
// transfer back instead of filling memory.
constexpr qint64 readBufferBytes = 1 << 20;
// The most one read takes, and so the most one append on the worker has to write.
constexpr qint64 chunkBytes = 256 << 10;
// A refusal's body is only read for its message.
constexpr qsizetype errorBodyLimit = 1 << 20;

constexpr Qt::CaseSensitivity pathCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

[[noreturn]] void throwFileError(const QString& action, const QString& path, const std::error_code& error)
{
    throw FileSystemError(fileErrorText(action, path, error), errorCodeOf(error));
}

[[noreturn]] void throwFileError(const QString& action, const QString& path)
{
    // QFileDevice keeps no code of its own; the failed call left it behind, or else EIO.
    const std::error_code error = lastFileError(EIO);
    throwFileError(action, path, error);
}

std::filesystem::path fileSystemPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// On Windows through the Win32 calls: libstdc++'s std::filesystem there reports every failure
// but a denied access as EIO, which would hide a name Windows refuses. The error, empty on success.
std::error_code renameReplacing(const QString& from, const QString& to)
{
    std::error_code error;
#ifdef Q_OS_WIN
    clearLastFileError();
    if (!MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                     MOVEFILE_REPLACE_EXISTING))
        error = lastFileError(EIO);
#else
    std::filesystem::rename(fileSystemPath(from), fileSystemPath(to), error);
#endif
    return error;
}

std::error_code createDirectory(const QString& path)
{
    std::error_code error;
#ifdef Q_OS_WIN
    clearLastFileError();
    if (!CreateDirectoryW(reinterpret_cast<const wchar_t*>(path.utf16()), nullptr)) {
        error = lastFileError(EIO);
        // Made meanwhile by another: as std::filesystem, no failure.
        if (error.value() == ERROR_ALREADY_EXISTS && QFileInfo(path).isDir())
            error.clear();
    }
#else
    std::filesystem::create_directory(fileSystemPath(path), error);
#endif
    return error;
}

// Resumes the caller at once when the sender has something for it (ready), else at the first of
// its two signals: more to read, or the end.
template <typename Sender, typename MoreSignal, typename EndSignal>
class SenderActivity {
public:
    SenderActivity(Sender* sender, bool ready, MoreSignal more, EndSignal end)
        : sender_(sender), ready_(ready), more_(more), end_(end)
    {
    }

    bool await_ready() const { return ready_; }
    void await_suspend(std::coroutine_handle<> caller)
    {
        const auto resume = [this, caller] {
            QObject::disconnect(moreConnection_);
            QObject::disconnect(endConnection_);
            caller.resume();
        };
        moreConnection_ = QObject::connect(sender_, more_, sender_, resume);
        endConnection_ = QObject::connect(sender_, end_, sender_, resume);
    }
    void await_resume() const {}

private:
    Sender* sender_;
    bool ready_;
    MoreSignal more_;
    EndSignal end_;
    QMetaObject::Connection moreConnection_;
    QMetaObject::Connection endConnection_;
};

// Once the reply has bytes to read or has finished.
auto replyActivity(QNetworkReply* reply)
{
    return SenderActivity(reply, reply->bytesAvailable() > 0 || reply->isFinished(), &QNetworkReply::readyRead,
                          &QNetworkReply::finished);
}

#ifdef Q_OS_LINUX
// Puts the file at from in place at to in one step: exchanged with whatever is there, or renamed
// while nothing is. Whether a file was swapped out to from; none where the file system takes
// neither form (some network ones).
std::optional<bool> exchangeInto(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // An editor may take the target away and put it back between two tries; a few are enough.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0)
            return true;
        if (errno == ENOENT
            && ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return false;
        if (errno == EINVAL || errno == ENOSYS)
            return std::nullopt;
        if (errno != EEXIST)
            throwFileError(fixedTexts::cannotWriteFile, to);
    }
    throwFileError(fixedTexts::cannotWriteFile, to, std::error_code(EEXIST, std::generic_category()));
}
#endif

// Compares whole path components: the added slash keeps /data/sync2 from counting as inside
// /data/sync. A root that already ends in a slash, such as / itself, gets no second one.
bool isWithin(const QString& root, const QString& path)
{
    if (path.compare(root, pathCase) == 0)
        return true;
    return path.startsWith(root.endsWith(u'/') ? root : root + u'/', pathCase);
}

QString outsideFolderReason(const QString& link)
{
    return fixedTexts::linkOutsideFolder + loggedPath(link);
}

}

TemporaryDownload::TemporaryDownload(QString directory) : directory_(std::move(directory)) {}

TemporaryDownload::~TemporaryDownload()
{
    discard();
}

std::shared_ptr<TemporaryDownload> TemporaryDownload::create(QString directory)
{
    return std::shared_ptr<TemporaryDownload>(new TemporaryDownload(std::move(directory)));
}

void TemporaryDownload::open()
{
    if (file_.isOpen())
        return;
    createDirectories(directory_);
    for (int attempt = 0;; ++attempt) {
        path_ = directory_ + nativePathSeparator
                + QStringLiteral("download-%1.part")
                      .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        file_.setFileName(path_);
        errno = 0;
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            if (ownership_.claim(file_.handle(), path_))
                break;
            // Cleared away as a leftover before it was claimed: another name.
            file_.close();
            const QString cleared = std::exchange(path_, {});
            if (attempt == 7)
                throwFileError(fixedTexts::cannotCreateFile, cleared,
                               std::error_code(ENOENT, std::generic_category()));
            continue;
        }
        const int error = errno;
        const QString taken = path_;
        // Not created: nothing of it to remove.
        path_.clear();
        if (attempt == 7 || !QFileInfo::exists(taken)) {
            errno = error;
            throwFileError(fixedTexts::cannotCreateFile, taken);
        }
    }
    const QByteArray held = std::exchange(held_, {});
    if (!held.isEmpty())
        append(held);
}

// Refuses bytes once the file is open, even when they would fit, since the body must not be split
// between memory and disk. A total of exactly heldLimit is still held.
bool TemporaryDownload::hold(const QByteArray& bytes)
{
    if (file_.isOpen() || held_.size() + bytes.size() > heldLimit)
        return false;
    held_ += bytes;
    return true;
}

void TemporaryDownload::append(QByteArrayView bytes)
{
    open();
    errno = 0;
    if (file_.write(bytes.data(), bytes.size()) != bytes.size())
        throwFileError(fixedTexts::cannotWriteFile, path_);
}

bool TemporaryDownload::sameContentAs(const QString& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(fileSystemPath(path), error)))
        return false;
    if (file_.isOpen()) {
        if (!file_.flush())
            throwFileError(fixedTexts::cannotWriteFile, path_);
        return haveSameContent(path_, path);
    }
    QFile local(path);
    return local.open(QIODevice::ReadOnly) && local.size() == held_.size() && local.readAll() == held_;
}

void TemporaryDownload::writeOut()
{
    open();
    errno = 0;
    if (!file_.flush())
        throwFileError(fixedTexts::cannotWriteFile, path_);
}

int TemporaryDownload::handle() const
{
    return file_.handle();
}

void TemporaryDownload::close(int flushError)
{
    if (flushError != 0)
        throwFileError(fixedTexts::cannotWriteFile, path_,
                       std::error_code(flushError, std::generic_category()));
    errno = 0;
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        throwFileError(fixedTexts::cannotWriteFile, path_);
}

bool TemporaryDownload::moveTo(const QString& target)
{
    file_.close();
    std::optional<bool> swapped;
#ifdef Q_OS_LINUX
    swapped = exchangeInto(path_, target);
    // A directory is never replaced, as a plain rename would refuse to.
    if (swapped && *swapped && QFileInfo(path_).isDir() && !QFileInfo(path_).isSymLink()) {
        swapBack(target);
        throwFileError(fixedTexts::cannotWriteFile, target, std::error_code(EISDIR, std::generic_category()));
    }
#endif
    if (!swapped) {
        if (const std::error_code error = renameReplacing(path_, target))
            throwFileError(fixedTexts::cannotWriteFile, target, error);
    }
    released_ = true;
    ownership_.release();
    return swapped.value_or(false);
}

void TemporaryDownload::swapBack(const QString& target)
{
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, QFile::encodeName(path_).constData(), AT_FDCWD, QFile::encodeName(target).constData(),
                    RENAME_EXCHANGE)
        != 0)
        throwFileError(fixedTexts::cannotWriteFile, target);
    released_ = false;
#else
    Q_UNUSED(target);
#endif
}

void TemporaryDownload::discard()
{
    if (released_)
        return;
    released_ = true;
    held_.clear();
    if (path_.isEmpty())
        return;
    file_.close();
    QFile::remove(path_);
    ownership_.release();
}

namespace {

// A download whose request is on its way: over the client's own connection (direct) where the
// route allows one, through the network manager (reply) otherwise. A raised cancellation aborts it.
struct StartedDownload {
    DownloadRequest request;
    bool small = false;
    std::unique_ptr<DirectDownload, DeleteExchangeLater> direct;
    TransferReply reply;
    std::unique_ptr<TransferWatch> watch;
};

StartedDownload startDownload(DownloadRequest request, bool small, const TransferProgress& progress)
{
    if (!request.network)
        throw NetworkError(QStringLiteral("No network connection is set up"));
    if (std::optional<DirectRoute> route = directRouteFor(request.network, request.url)) {
        std::unique_ptr<DirectDownload, DeleteExchangeLater> direct(new DirectDownload(
            DirectConnectionPool::of(request.network), std::move(*route), request.url, request.headers,
            request.stallLimit, small ? TemporaryDownload::heldLimit : std::numeric_limits<qint64>::max()));
        direct->start(request.cancellation);
        return {std::move(request), small, std::move(direct), {}, {}};
    }
    QNetworkRequest sent(request.url);
    sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt keeps to the read-buffer limit on HTTP/1.1; over HTTP/2 it may buffer the whole body,
    // which only a small file may do.
    sent.setAttribute(QNetworkRequest::Http2AllowedAttribute, small);
    for (const auto& [name, value] : request.headers)
        sent.setRawHeader(name.toUtf8(), value.toUtf8());
    TransferReply reply(request.network->get(sent));
    reply->setReadBufferSize(readBufferBytes);
    auto watch = std::make_unique<TransferWatch>(reply.get(), request.stallLimit, request.cancellation, progress);
    if (small)
        watch->limitBytes(TemporaryDownload::heldLimit);
    return {std::move(request), small, nullptr, std::move(reply), std::move(watch)};
}

// Once the direct download has a batch to take or has ended.
auto directActivity(DirectDownload& download)
{
    return SenderActivity(&download, download.ready(), &DirectDownload::bodyReady, &DirectExchange::finished);
}

// Keeps a piece of the answer's body: a successful one as the content, in memory while it is
// small and then on the disk; a refusal's only up to the limit, for its message.
QCoro::Task<> keepBody(DownloadResult& result, bool succeeded, const QByteArray& piece,
                       const QString& temporaryDirectory)
{
    if (!succeeded) {
        if (result.response.body.size() < errorBodyLimit)
            result.response.body += piece.left(errorBodyLimit - result.response.body.size());
        co_return;
    }
    if (!result.content)
        result.content = TemporaryDownload::create(temporaryDirectory);
    if (!result.content->hold(piece))
        co_await onWorker([content = result.content, piece] { content->append(piece); });
}

// Receives the answer through the network manager into result; whether it is to be asked for again.
QCoro::Task<bool> receiveThroughManager(const StartedDownload& download, DownloadResult& result,
                                        const QString& temporaryDirectory)
{
    const QUrl& url = download.request.url;
    const TransferReply& reply = download.reply;
    TransferWatch& watch = *download.watch;
    const QString transfer = fixedTexts::downloadTransferName + url.path();
    for (;;) {
        co_await replyActivity(reply.get());
        watch.throwIfCancelled();
        watch.throwIfStalled(transfer);
        if (watch.outgrown())
            break;
        // Sized to what is there: a buffer of the whole chunk for a small file costs more than the file.
        const QByteArray chunk = reply->read(std::min(chunkBytes, reply->bytesAvailable()));
        if (!chunk.isEmpty()) {
            co_await keepBody(result, isSuccessStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()),
                              chunk, temporaryDirectory);
            watch.moved();
        }
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
    }
    watch.stop();
    watch.throwIfCancelled();
    watch.throwIfStalled(transfer);
    if (watch.outgrown())
        co_return true;
    watch.throwIfConnectionFailed(url);
    result.response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.response.contentType = reply->rawHeader("Content-Type");
    co_return false;
}

// Receives the answer over the client's own connection into result, a batch at a time as the
// download gathers them; whether it is to be asked for again.
QCoro::Task<bool> receiveDirect(const StartedDownload& download, DownloadResult& result,
                                const QString& temporaryDirectory, const TransferProgress& progress)
{
    DirectDownload& direct = *download.direct;
    qint64 received = 0;
    QByteArray spare;
    for (;;) {
        co_await directActivity(direct);
        if (download.request.cancellation)
            download.request.cancellation->throwIfCancelled();
        QByteArray batch = direct.takeBody(std::move(spare));
        if (!batch.isEmpty()) {
            co_await keepBody(result, isSuccessStatus(direct.answer().status()), batch, temporaryDirectory);
            received += batch.size();
            if (progress)
                progress(received);
            spare = std::move(batch);
        }
        if (direct.outcome() != DirectExchange::Outcome::running && !direct.hasBody())
            break;
    }
    if (download.request.cancellation)
        download.request.cancellation->throwIfCancelled();
    switch (direct.outcome()) {
    case DirectExchange::Outcome::answered:
        direct.keepConnection();
        break;
    case DirectExchange::Outcome::stalled:
        throwTransferStalled(download.request.stallLimit, fixedTexts::downloadTransferName + download.request.url.path());
    case DirectExchange::Outcome::outgrown:
        co_return true;
    default:
        direct.throwConnectionFailure(download.request.url);
    }
    result.response.status = direct.answer().status();
    result.response.contentType = direct.answer().contentType();
    co_return false;
}

bool outgrew(const StartedDownload& download)
{
    return download.direct ? download.direct->outcome() == DirectExchange::Outcome::outgrown
                           : download.watch->outgrown();
}

// The download's result; none when it is to be asked for again (it outgrew a small download's
// limit), its content gone.
QCoro::Task<std::optional<DownloadResult>> receiveBody(const StartedDownload& download,
                                                       const QString& temporaryDirectory,
                                                       const TransferProgress& progress)
{
    DownloadResult result;
    std::exception_ptr failure;
    bool askAgain = false;
    try {
        askAgain = download.direct ? co_await receiveDirect(download, result, temporaryDirectory, progress)
                                   : co_await receiveThroughManager(download, result, temporaryDirectory);
        if (!askAgain && result.response.succeeded() && !result.content)
            result.content = TemporaryDownload::create(temporaryDirectory);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || askAgain) {
        if (result.content)
            co_await onWorker([content = std::move(result.content)] { content->discard(); });
        if (failure)
            std::rethrow_exception(failure);
        co_return std::nullopt;
    }
    co_return std::move(result);
}

}

QCoro::Task<DownloadResult> fetchDownload(DownloadRequest request, bool small, QString temporaryDirectory,
                                          TransferProgress progress)
{
    const StartedDownload first = startDownload(std::move(request), small, progress);
    std::optional<DownloadResult> result = co_await receiveBody(first, temporaryDirectory, progress);
    if (!result) {
        const StartedDownload again = startDownload(first.request, first.small && !outgrew(first), progress);
        result = co_await receiveBody(again, temporaryDirectory, progress);
    }
    co_return std::move(*result);
}

void prepareTargetDirectories(const QString& folder, const QString& target, QStringList& made)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        throwFileError(fixedTexts::cannotOpenDirectory, folder,
                       std::error_code(ENOENT, std::generic_category()));
#ifdef Q_OS_WIN
    if (holdsOverlongWindowsName(QStringView(target).mid(folder.size() + 1)))
        throwFileError(fixedTexts::cannotWriteFile, target,
                       std::error_code(ERROR_FILENAME_EXCED_RANGE, std::system_category()));
#endif
    QStringList directories = target.mid(folder.size() + 1).split(nativePathSeparator);
    directories.removeLast();
    QString path = folder;
    for (const QString& name : directories) {
        path += nativePathSeparator + name;
        const QFileInfo info(path);
        if (info.exists()) {
            if (!isWithin(root, info.canonicalFilePath()))
                throw OutsideFolderError(outsideFolderReason(path));
            continue;
        }
        // A link that leads nowhere: a directory made here would appear wherever it points.
        if (info.isSymbolicLink() || info.isJunction())
            throw OutsideFolderError(outsideFolderReason(path));
        if (const std::error_code error = createDirectory(path))
            throwFileError(fixedTexts::cannotCreateDirectory, path, error);
        made << path;
    }
}

}
