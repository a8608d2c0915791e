#pragma once

#include "sync/local_file_entry.h"
#include "sync/local_sync_manifest.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace dovetrail {

// Sync now's candidates after local files whose server file is another member's upload that this
// member has not seen (see anotherMembersUnseenUpload) were kept aside: each renamed to a conflict
// copy beside it, to go up under the copy's name, so that the other member's upload stays the
// server's file and the next download brings it. Another member's upload deleted from the server
// since (see deletedUploadOfAnother) is left out: it stays in the folder and does not go up.
struct KeptAsideEdits {
    // The candidates, each kept edit under its copy's path; an edit that could not be kept aside
    // is left out, so it replaces nothing.
    std::vector<LocalFileEntry> changed;
    // Each file kept aside: the relative path it left and its copy's (service form).
    std::vector<std::pair<QString, QString>> renamed;
    // A log line for each file kept aside, not uploaded again or left out.
    QStringList lines;
};

// lastSync: the last sync's manifest, with its server paths and versions; listed: the listing's
// versions by server path. Blocking.
KeptAsideEdits keepEditsOfReplacedFiles(std::vector<LocalFileEntry> changed, const LocalSyncManifest& lastSync,
                                        const QHash<QString, QString>& listed, qint64 memberId, const QString& label,
                                        const QDateTime& time);

}
