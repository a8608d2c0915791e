#pragma once

#include "sync/download_transfer.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dovetrail {

class Cancellation;

// How a fetched file took its place: refused (only this file: for a local file that could not be
// kept aside, or for what fileRefusalFor refuses, such as a link out of the folder on the way to
// it or a name the file system does not take; directories made for it go again), or placed, with
// the name of the conflict copy kept of the file it replaced. Any other failure is thrown.
struct Placement {
    std::optional<QString> refusal;
    bool permissionProblem = false;
    std::optional<QString> keptCopy;
    // The signature of the file at the target as the download left it, taken before anything
    // else could touch it: what the download wrote, or the local file that already held the same
    // bytes. None when refused, or when it could not be read.
    std::optional<QString> signature;
};

// A fetched file to put in place: its content, its server path, where it goes in which folder,
// the signature the last sync recorded for the target (none when it has no record), and the
// conflict copy's label and time should the local file there have to be kept aside.
struct FetchedFile {
    std::shared_ptr<TemporaryDownload> content;
    QString serverPath;
    QString folder;
    QString target;
    std::optional<QString> recorded;
    QString copyLabel;
    QDateTime time;
};

// Puts fetched files in place in batches, one batch at a time on a worker thread: a batch writes
// its files out, flushes them to the disk together and then moves each over its target. The files
// that arrive while a batch runs form the next one, so a thousand small files cost a few flushes
// rather than a thousand, and no two batches contend for the same directories.
//
// Each batch's files are added to the folder's journal of placed files (placement_journal.h)
// before they are moved into place, so a program killed meanwhile knows them afterwards.
//
// A local file with the same bytes stays as it is. Otherwise the local file at the target is kept
// as a conflict copy when it may hold edits (see mayHoldUnsyncedEdits), and the fetched file takes
// the target; a failure after the copy was made puts the local file back when nothing has taken
// its place. An editor's save between that check and the move is not lost: on Linux the move
// exchanges the two files, and what it swapped out is kept as a conflict copy when it differs from
// the last sync's record. Elsewhere the move replaces the target a stat after the check. Whatever
// happens, the content's temporary file does not stay.
// Runs on the settling thread between a file's edit check and its move into place, with the
// target; none by default. Lets tests act at that moment.
void setBeforePlacingHookForTests(std::function<void(const QString& target)> hook);

class DownloadSettler : public std::enable_shared_from_this<DownloadSettler> {
public:
    static std::shared_ptr<DownloadSettler> create();
    DownloadSettler(const DownloadSettler&) = delete;
    DownloadSettler& operator=(const DownloadSettler&) = delete;

    // The file's placement once its batch is done; any other failure as it was thrown. A raised
    // cancellation ends the wait at once with OperationCancelled, however long the batch is held
    // (a flush on a hung network folder): the batch then goes on alone, owning what it touches,
    // and leaves the file out of place unless it was moved before.
    QCoro::Task<Placement> place(FetchedFile file, const Cancellation* cancellation = nullptr);

    struct Job;

private:
    DownloadSettler() = default;
    // Places the waiting files batch by batch until none wait; runs on by itself.
    QCoro::Task<> placeWaiting();

    std::vector<std::shared_ptr<Job>> waiting_;
    bool busy_ = false;
};

}
