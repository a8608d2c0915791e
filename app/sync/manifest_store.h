#pragma once

#include "core/clock.h"
#include "sync/local_file_entry.h"
#include "sync/local_sync_manifest.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace dovetrail {

// The manifest of what a folder held after its last sync, keyed by the entries' own relative
// paths.
LocalSyncManifest buildLocalSyncManifest(const std::vector<LocalFileEntry>& entries);

// A folder's manifest as read, and whether the file holds exactly that: it was there and no
// placement came after it.
struct StoredManifest {
    LocalSyncManifest manifest;
    bool asWritten = false;
};

// The sync manifest of one local folder, kept in the folder's metadata directory. Reading and
// writing happen on a worker.
class ManifestStore {
public:
    ManifestStore(QString folder, Clock clock);

    // <folder>/.dovetrail/manifest.json, in the platform's separators. Given the folder, which
    // its callers have resolved: it creates nothing and cannot fail.
    static QString localSyncManifestFile(const QString& folder);

    // An empty manifest when there is none, with the files a download put in place since it was
    // saved (see placement_journal.h); throws FileSystemError when the file cannot be read and
    // FormatError when it is not JSON.
    QCoro::Task<LocalSyncManifest> load() const;
    // The same, saying whether the file holds exactly what was read.
    QCoro::Task<StoredManifest> read() const;
    // Replaces the file in one step, stamped with the clock's time, and drops the journal of
    // placed files; the metadata directory is made when missing. Throws FileSystemError when it
    // cannot be written.
    QCoro::Task<> save(LocalSyncManifest manifest) const;

private:
    QString folder_;
    QString file_;
    Clock clock_;
};

}
