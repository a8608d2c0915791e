#pragma once

#include "sync/local_file_entry.h"
#include "sync/path_rules.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace dovetrail {

// What the folder looked like after the last sync: relative path -> signature, in insertion
// order. Paths are looked up as the platform's file system compares names, so on Windows the
// server's "Docs\Report.txt" finds the file the folder holds as "docs\report.txt". Setting a key
// again (in any spelling the comparison takes for it) replaces its value and keeps its first
// position and spelling.
class LocalSyncManifest {
public:
    LocalSyncManifest() = default;
    explicit LocalSyncManifest(NameComparison comparison) : comparison_(comparison) {}

    NameComparison comparison() const { return comparison_; }
    void set(const QString& relPath, const QString& signature);
    // Null when the path has no entry.
    const QString* find(const QString& relPath) const;
    // The entry's position in entries(); none when the path has no entry.
    std::optional<std::size_t> position(const QString& relPath) const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }
    void reserve(std::size_t count);

    // A file that a download placed under another name than its server path (a name this
    // platform cannot hold, made safe) is that server file for every later operation; null when
    // the file goes by its own path. Kept under the spelling the manifest lists the file by.
    const QString* serverPath(const QString& relPath) const;
    // The path the server knows the file by.
    QString serverPathOf(const QString& relPath) const;
    void setServerPath(const QString& relPath, const QString& serverPath);
    const QHash<QString, QString>& serverPaths() const { return serverPaths_; }

    // The server's version of the file (see serverVersion in server_version.h) as this member
    // last saw it: placed by a download, or uploaded. Sync now compares it with the listing's, so
    // that an upload never replaces what another member uploaded since. Null when none is known.
    const QString* serverVersion(const QString& relPath) const;
    void setServerVersion(const QString& relPath, const QString& version);

    // Gives each recorded version that names no file id the id of the listed file it is
    // (listed: the listing's versions by server path; see sameServerVersion).
    void learnFileIds(const QHash<QString, QString>& listed);

    // Gives each of these files that is recorded without a version the listed one (listed: the
    // listing's versions by server path) when it names this member as the uploader: an upload
    // whose run ended before it saved its record (a kill, say) is then known by its version too.
    void adoptOwnListedVersions(const std::vector<LocalFileEntry>& files, const QHash<QString, QString>& listed,
                                qint64 memberId);

    // Takes the other manifest's server paths and versions of the files this one lists and has
    // none for.
    void adoptServerRecords(const LocalSyncManifest& other);

    bool operator==(const LocalSyncManifest& other) const
    {
        return entries_ == other.entries_ && serverPaths_ == other.serverPaths_
               && serverVersions_ == other.serverVersions_;
    }

private:
    // The spelling the manifest lists relPath by; relPath itself when it lists none.
    const QString& listedSpelling(const QString& relPath) const;

    NameComparison comparison_ = platformNameComparison;
    std::vector<std::pair<QString, QString>> entries_;
    // By nameComparisonKey.
    QHash<QString, std::size_t> index_;
    QHash<QString, QString> serverPaths_;
    QHash<QString, QString> serverVersions_;
};

// The file's text: "version" 1, "updated_at", "files", "server_paths" (relative path ->
// server path, in the order of "files", for the listed files that have one) when any file has
// one, and "server_versions" likewise; two-space indentation, {} for an empty object, no newline at the end, non-ASCII
// characters as they are.
QByteArray encodeLocalSyncManifest(const LocalSyncManifest& manifest, const QString& updatedAt);

// The "files" member of the file's text, values as text, and the texts of the "server_paths" and
// "server_versions" members (a manifest written before them has none). Keys come in the service's form: a forward slash,
// which no file name holds, was a separator written by an earlier Linux build. Throws FormatError when the text is
// not JSON; a text of another shape gives an empty manifest.
LocalSyncManifest decodeLocalSyncManifest(const QByteArray& text,
                                          NameComparison comparison = platformNameComparison);

}
