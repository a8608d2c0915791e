#pragma once

#include <QString>

#include <optional>

namespace dovetrail {

// What tells one upload of a server file from another in a listing: who uploaded it, its size
// and, when known, the file's id, as "<uploader>:<size>[:<id>]". A file keeps its id when it is
// replaced, and the listing carries nothing finer, so two uploads by one member of one size at
// one id look alike; an upload by another member never looks like this member's, and a file put
// where a deleted one was has another id. An upload's own answer names no id: its version gets
// one from the next listing (LocalSyncManifest::learnFileIds).
QString serverVersion(qint64 uploaderId, qint64 sizeBytes, std::optional<qint64> fileId = std::nullopt);
// The uploader named in a version; none when the text names none.
std::optional<qint64> versionUploader(const QString& version);
// The file id named in a version; none when the text names none.
std::optional<qint64> versionFileId(const QString& version);
// Whether a recorded version is the listed one: the same uploader and size, and the same file
// unless either names no id.
bool sameServerVersion(const QString& recorded, const QString& listed);

}
