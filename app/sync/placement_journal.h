#pragma once

#include "sync/local_sync_manifest.h"

#include <QString>

#include <vector>

namespace dovetrail {

// The files a download put in place since the folder's manifest was last saved, each with the
// signature of what it wrote, kept in the metadata directory beside the manifest. A download
// adds each batch before moving it into place, so a program killed during a download still
// knows afterwards which files are the server's rather than the member's new ones. Saving the
// manifest takes them in and removes the journal. All blocking.

// A file put in place: its relative path in the service's form, its signature, and the server
// path it was fetched from.
struct Placed {
    QString relPath;
    QString signature;
    QString serverPath;
};

// <folder>/.dovetrail/manifest.journal, in the platform's separators.
QString placementJournalPath(const QString& folder);

// Adds the files to the journal. Throws FileSystemError when it cannot be written.
void appendPlacements(const QString& folder, const std::vector<Placed>& placed);

// Records in the manifest, with its server path, each journaled file that still carries the
// signature it was put in place with: one moved into place before the program ended. A file
// whose rename never happened, or that was edited since, keeps the manifest's word. An
// unreadable journal adds nothing.
// Whether there was a journal.
bool applyPlacements(const QString& folder, LocalSyncManifest& manifest);

// Removes the journal; failures are ignored (its entries only ever match files as placed).
void removePlacements(const QString& folder);

}
