#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace dovetrail {

// What the folder looked like after the last sync: relative path -> signature, in insertion
// order. Setting a key again replaces its value and keeps its first position.
class LocalSyncManifest {
public:
    void set(const QString& relPath, const QString& signature);
    // Null when the path has no entry.
    const QString* find(const QString& relPath) const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }
    void reserve(std::size_t count);

    bool operator==(const LocalSyncManifest& other) const { return entries_ == other.entries_; }

private:
    std::vector<std::pair<QString, QString>> entries_;
    QHash<QString, std::size_t> index_;
};

// The file's text: "version" 1, "updated_at", "files"; two-space indentation, {} for an empty
// object, no newline at the end, non-ASCII characters as they are.
QByteArray encodeLocalSyncManifest(const LocalSyncManifest& manifest, const QString& updatedAt);

// The "files" member of the file's text, values as text. Keys come in the service's form: a
// forward slash, which no file name holds, was a separator written by an earlier Linux build. Throws FormatError when the text is
// not JSON; a text of another shape gives an empty manifest.
LocalSyncManifest decodeLocalSyncManifest(const QByteArray& text);

}
