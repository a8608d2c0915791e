#pragma once

#include "core/clock.h"
#include "sync/local_file_entry.h"
#include "sync/local_sync_manifest.h"
#include "sync/manifest_store.h"
#include "sync/propagator.h"
#include "sync/remote_file_entry.h"
#include "sync/sync_context.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <vector>

namespace dovetrail {

class SessionStore;

// The sync engine: each folder operation of the member's (Sync now, the download, the clean-up,
// a selective delete) is one run that works on what it was handed when it started and reports to
// its sink. It reads no state of the controller's, so a group or folder chosen while it runs
// changes nothing of it.

// What a run waits for: the service's first answers (contacting), its file list (listing), the
// local folder (scanning), its own work (comparing) or the files' transfers.
enum class SyncPhase { contacting, listing, scanning, comparing, uploading, downloading, deleting };

// Everything a run takes once when it starts, besides its sink.
struct SyncRunSetup {
    SyncContext context;
    // The upload records.
    std::shared_ptr<SessionStore> sessionStore;
    // The time of the manifest's records and of conflict copies' names.
    Clock clock;
    // The conflict copy's label in the language in effect.
    QString conflictCopyLabel;
};

// A run's scan of its folder.
struct ScannedFolder {
    std::vector<LocalFileEntry> entries;
    // Every file and directory of the folder was read: a file missing from entries is not there.
    bool wholeFolderRead = false;
};

// The server folder as a run listed it: each listed path's version, for the run's decisions, and
// what the page shows of it.
struct RunListing {
    QHash<QString, QString> versions;
    // The service answered with a list.
    bool listed = false;
    std::vector<RemoteFileEntry> shown;
    // Why the page cannot show the list (an item whose id does not read), when it cannot.
    std::exception_ptr unshowable;
};

// Where a run's lines, progress and outcomes go: the controller, which shows them. Each outcome
// names the context it belongs to; the controller shows it only while the screen still shows
// that group and folder.
class SyncRunSink : public PropagationSink {
public:
    virtual void enterPhase(SyncPhase phase) { Q_UNUSED(phase); }
    // The line with which the run ends in failure without an error escaping it.
    virtual void runFailed(const QString& line) = 0;
    // The folder the context names, created if missing (an empty one becomes the group's default).
    virtual QCoro::Task<QString> folderForRun(SyncContext context) = 0;
    // Scans the folder, logs the outcome and shows the entries when it is the folder of the screen.
    virtual QCoro::Task<ScannedFolder> scanForRun(QString folder) = 0;
    // The scan that ends a run, so that the screen shows the folder as the run left it. Unless the
    // run changed the folder itself, the last scan shown may stand in for it when the folder's
    // watch vouches that nothing changed since that scan began; its lines are logged again.
    virtual QCoro::Task<> closingScanForRun(QString folder, bool runChangedFolder) = 0;
    // The run changed the server folder: its listing is shown anew, failures logged when asked.
    virtual QCoro::Task<> showListing(SyncContext context, bool logErrors) = 0;
    // The run's own listing is shown as showListing would show a new one, failure logged: the run
    // sent nothing that could have changed the server folder since.
    virtual void showRunListing(const SyncContext& context, const RunListing& listing) = 0;
    // The same after uploads, unlogged; the versions in uploaded learn their files' ids.
    virtual QCoro::Task<> showListingAfterUploads(SyncContext context,
                                                  std::shared_ptr<LocalSyncManifest> uploaded) = 0;
    // The storage figures are read anew.
    virtual QCoro::Task<> showStorageUsage(SyncContext context) = 0;
};

// The folder's stored manifest; never fails on a missing or unreadable file: it is logged and
// read as empty.
QCoro::Task<LocalSyncManifest> loadStoredManifest(QString folder, Clock clock, PropagationSink& sink);
// The same of a read already started (ManifestStore::read), so that it can run beside other work.
QCoro::Task<StoredManifest> storedManifestOf(QCoro::Task<StoredManifest> reading, PropagationSink& sink);

// The relative paths the context's server folder lists, each with its file's version; none when
// it cannot be listed (logged). A connection failure or time-out is thrown after its line: the
// service is out of reach.
QCoro::Task<QHash<QString, QString>> fetchRemoteRelativePaths(SyncContext context, PropagationSink& sink);
// The same listing, with what the page shows of it.
QCoro::Task<RunListing> fetchRunListing(SyncContext context, PropagationSink& sink);

}
