#pragma once

#include "core/app_error.h"
#include "service/api_request.h"
#include "sync/temporary_file_ownership.h"
#include "sync/transfer_reply.h"

#include <QFile>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace dovetrail {

class Cancellation;

// A target refused because the way to it passes a link that leads out of the folder.
class OutsideFolderError : public UserError {
public:
    using UserError::UserError;
};

// What a download streams into: held in memory while it is small, so a small file costs the disk
// one write when it is placed, and written to a temporary file of its own once it grows. Whatever
// ends the download, the file is removed unless it was moved into place: by discard(), or at the
// latest when the last reference goes. hold() runs anywhere; the blocking members are meant for
// worker threads, one call at a time.
class TemporaryDownload {
public:
    // Content held in memory up to this many bytes.
    static constexpr qsizetype heldLimit = 256 << 10;

    // Empty content whose file, once needed, gets a name of its own in the directory, which is
    // then created if missing.
    static std::shared_ptr<TemporaryDownload> create(QString directory);
    ~TemporaryDownload();
    TemporaryDownload(const TemporaryDownload&) = delete;
    TemporaryDownload& operator=(const TemporaryDownload&) = delete;

    // Keeps the bytes in memory when nothing is on the disk yet and the whole stays within
    // heldLimit; whether it did. Not blocking.
    bool hold(const QByteArray& bytes);
    // Writes the bytes after what came before, moving held content to the file first.
    void append(QByteArrayView bytes);
    // Whether the regular file at the path (not a link) holds exactly the content.
    bool sameContentAs(const QString& path);
    // Puts the whole content into the file, not yet flushed to the disk (flushToDisk does that).
    void writeOut();
    // The written-out file's handle of the C runtime.
    int handle() const;
    // Where the written-out file is until it is moved into place.
    const QString& filePath() const { return path_; }
    // Closes the written-out file after flushToDisk gave flushError for it (an errno, 0 when it
    // was flushed); FileSystemError for a failed flush or close.
    void close(int flushError);
    // Renames the closed file over the target in one step; a link at the target is replaced,
    // not written through. Where the system can (Linux), the two are exchanged instead, so that
    // whatever was at the target in that instant, an editor's last save included, is then at
    // filePath(): whether something was. Either way the file is no longer this download's.
    bool moveTo(const QString& target);
    // Exchanges the two again after moveTo swapped a file out, so that the file is this download's
    // again; FileSystemError when that fails.
    void swapBack(const QString& target);
    // Closes and removes the file; nothing is left of it.
    void discard();

private:
    explicit TemporaryDownload(QString directory);
    void open();

    QString directory_;
    QString path_;
    QFile file_;
    TemporaryFileOwnership ownership_;
    QByteArray held_;
    bool released_ = false;
};

// A finished download: the response (with its body only when the status is a failure) and,
// for a successful status, the complete content, not yet written out.
struct DownloadResult {
    ApiResponse response;
    std::shared_ptr<TemporaryDownload> content;
};

// What a download asks for: kept with the request, so that it can be asked again.
struct DownloadRequest {
    QNetworkAccessManager* network = nullptr;
    QUrl url;
    ApiHeaders headers;
    // The time without a byte moving that ends the transfer, not a limit on the whole of it.
    std::chrono::milliseconds stallLimit{};
    const Cancellation* cancellation = nullptr;
};

// Sends the GET and receives its answer. Over the client's own connection wherever the route allows
// one: for a file of a few KiB the manager's hand-off of every request and answer between threads
// costs more than the file, and for a large one its allocation of every piece it reads costs more
// than the copy. A plan's downloads go one after another, so that one kept connection carries them
// all. Through the manager, a small download, whose content may wait whole in memory, may go over
// HTTP/2 and so share a connection with the service's other requests; a large one keeps to
// HTTP/1.1, where the bytes waiting unread stay bounded. A small one whose body turns out larger
// than TemporaryDownload::heldLimit (the listing's size was wrong) is aborted as soon as that
// shows, before memory holds more, and is asked for again as a large one.
//
// A successful body streams chunk by chunk into content whose file goes into temporaryDirectory, so
// a file of any size downloads in constant memory. Throws TimeoutError on a stall, NetworkError
// when no complete response arrives, FileSystemError when the temporary file cannot be written; the
// temporary file is gone then. A raised cancellation aborts it with OperationCancelled; progress
// hears how many bytes have arrived.
QCoro::Task<DownloadResult> fetchDownload(DownloadRequest request, bool small, QString temporaryDirectory,
                                          TransferProgress progress = {});

// Checks the directories from the folder down to the target's parent (target as
// safeLocalPathForRelativePath made it for this folder). Throws OutsideFolderError when one is
// a link (symbolic link, junction) that leads outside the folder or nowhere. The missing ones
// are made one level at a time, each below a checked parent, so none is made through such a
// link, and added to made as they are; FileSystemError when that fails. Blocking.
void prepareTargetDirectories(const QString& folder, const QString& target, QStringList& made);

}
