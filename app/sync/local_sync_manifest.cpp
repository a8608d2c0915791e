#include "sync/local_sync_manifest.h"

#include "core/app_error.h"
#include "service/json_quick_scan.h"
#include "service/json_readers.h"
#include "sync/server_version.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <string_view>

namespace dovetrail {

void LocalSyncManifest::set(const QString& relPath, const QString& signature)
{
    // One look-up: a new path gets its slot now and its position just below.
    const qsizetype before = index_.size();
    std::size_t& position = index_[nameComparisonKey(relPath, comparison_)];
    if (index_.size() == before) {
        entries_[position].second = signature;
        return;
    }
    position = entries_.size();
    entries_.emplace_back(relPath, signature);
}

const QString* LocalSyncManifest::find(const QString& relPath) const
{
    const std::optional<std::size_t> at = position(relPath);
    return at ? &entries_[*at].second : nullptr;
}

std::optional<std::size_t> LocalSyncManifest::position(const QString& relPath) const
{
    const auto it = index_.constFind(nameComparisonKey(relPath, comparison_));
    return it == index_.cend() ? std::nullopt : std::optional<std::size_t>(*it);
}

const QString& LocalSyncManifest::listedSpelling(const QString& relPath) const
{
    if (comparison_ == NameComparison::exact)
        return relPath;
    const auto it = index_.constFind(nameComparisonKey(relPath, comparison_));
    return it == index_.cend() ? relPath : entries_[*it].first;
}

void LocalSyncManifest::reserve(std::size_t count)
{
    entries_.reserve(count);
    index_.reserve(qsizetype(count));
}

const QString* LocalSyncManifest::serverPath(const QString& relPath) const
{
    const auto it = serverPaths_.constFind(listedSpelling(relPath));
    return it == serverPaths_.cend() ? nullptr : &*it;
}

QString LocalSyncManifest::serverPathOf(const QString& relPath) const
{
    const QString* path = serverPath(relPath);
    return path ? *path : relPath;
}

void LocalSyncManifest::setServerPath(const QString& relPath, const QString& serverPath)
{
    // A server path spelled as the listed file is that file's own, on Windows too: the server
    // compares paths exactly.
    const QString& listed = listedSpelling(relPath);
    if (serverPath == listed)
        serverPaths_.remove(listed);
    else
        serverPaths_.insert(listed, serverPath);
}

const QString* LocalSyncManifest::serverVersion(const QString& relPath) const
{
    const auto it = serverVersions_.constFind(listedSpelling(relPath));
    return it == serverVersions_.cend() ? nullptr : &*it;
}

void LocalSyncManifest::setServerVersion(const QString& relPath, const QString& version)
{
    serverVersions_.insert(listedSpelling(relPath), version);
}

void LocalSyncManifest::learnFileIds(const QHash<QString, QString>& listed)
{
    for (auto it = serverVersions_.begin(); it != serverVersions_.end(); ++it) {
        if (versionFileId(*it))
            continue;
        const auto found = listed.constFind(serverPathOf(it.key()));
        if (found != listed.cend() && versionFileId(*found) && sameServerVersion(*it, *found))
            *it = *found;
    }
}

void LocalSyncManifest::adoptOwnListedVersions(const std::vector<LocalFileEntry>& files,
                                               const QHash<QString, QString>& listed, qint64 memberId)
{
    for (const LocalFileEntry& file : files) {
        if (!find(file.relPath) || serverVersion(file.relPath))
            continue;
        const auto found = listed.constFind(serverPathOf(file.relPath));
        if (found != listed.cend() && versionUploader(*found) == memberId)
            setServerVersion(file.relPath, *found);
    }
}

void LocalSyncManifest::adoptServerRecords(const LocalSyncManifest& other)
{
    for (auto it = other.serverPaths_.cbegin(); it != other.serverPaths_.cend(); ++it) {
        if (find(it.key()) && !serverPath(it.key()))
            setServerPath(it.key(), it.value());
    }
    for (auto it = other.serverVersions_.cbegin(); it != other.serverVersions_.cend(); ++it) {
        if (find(it.key()) && !serverVersion(it.key()))
            setServerVersion(it.key(), it.value());
    }
}

namespace {

void appendEscapedUtf8(QByteArray& out, const QByteArray& utf8)
{
    static const char hex[] = "0123456789abcdef";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
}

void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    // Signatures and most paths are printable ASCII that needs no escape: those characters are
    // copied straight into the text, the rest goes through UTF-8 and the escapes.
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* target = out.data() + start;
    const QChar* units = text.constData();
    qsizetype plain = 0;
    for (; plain < text.size(); ++plain) {
        const char16_t unit = units[plain].unicode();
        if (unit < 0x20 || unit >= 0x7f || unit == u'"' || unit == u'\\')
            break;
        target[plain] = char(unit);
    }
    out.resize(start + plain);
    if (plain < text.size())
        appendEscapedUtf8(out, QStringView(text).mid(plain).toUtf8());
    out += '"';
}

// Collects the members of the top-level "files" object as they stream past, so a large
// manifest is read without building a tree.
class FilesCollector : public nlohmann::json_sax<nlohmann::json> {
public:
    // expectedFiles sizes the manifest up front, so reading it does not move it as it grows.
    FilesCollector(LocalSyncManifest& manifest, std::size_t expectedFiles)
        : manifest_(manifest), expectedFiles_(expectedFiles)
    {
    }

    bool null() override { return scalar(QStringLiteral("null")); }
    bool boolean(bool value) override { return scalar(value ? QStringLiteral("true") : QStringLiteral("false")); }
    bool number_integer(number_integer_t value) override { return scalar(QString::number(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(QString::number(value)); }
    bool number_float(number_float_t, const string_t& text) override { return scalar(QString::fromStdString(text)); }
    bool string(string_t& value) override
    {
        if (depth_ == 2 && side_ && topIsObject_)
            side_->insert(key_, QString::fromStdString(value));
        return scalar(QString::fromStdString(value));
    }
    bool binary(binary_t&) override { return scalar(QString()); }

    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& value) override
    {
        if (depth_ == 1) {
            inFiles_ = value == "files";
            side_ = value == "server_paths" ? &serverPaths_ : value == "server_versions" ? &serverVersions_ : nullptr;
        } else if (depth_ == 2 && (inFiles_ || side_)) {
            key_ = QString::fromStdString(value).replace(u'/', u'\\');
        }
        return true;
    }

    // The text may be anything at all (a file put there by another program, say): its bytes stay
    // out of the message.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        throw FormatError(jsonErrorText(error, QStringLiteral("the manifest")));
    }

    bool shaped() const { return filesWasObject_; }
    // The server paths and versions read, for whichever files they name.
    const QHash<QString, QString>& serverPaths() const { return serverPaths_; }
    const QHash<QString, QString>& serverVersions() const { return serverVersions_; }

private:
    bool collecting() const { return depth_ == 2 && inFiles_ && topIsObject_; }

    bool scalar(const QString& text)
    {
        if (collecting())
            manifest_.set(key_, text);
        else if (depth_ == 1 && inFiles_ && topIsObject_)
            replaceFiles(false);
        return true;
    }

    // A repeated "files" member replaces the earlier one, as in any JSON reader.
    void replaceFiles(bool isObject)
    {
        manifest_ = LocalSyncManifest(manifest_.comparison());
        if (isObject)
            manifest_.reserve(expectedFiles_);
        filesWasObject_ = isObject;
    }

    bool open(bool isObject)
    {
        if (depth_ == 0) {
            topIsObject_ = isObject;
        } else if (collecting()) {
            // A nested value never equals a signature; its text form is not needed.
            manifest_.set(key_, isObject ? QStringLiteral("{}") : QStringLiteral("[]"));
        } else if (depth_ == 1 && inFiles_ && topIsObject_) {
            replaceFiles(isObject);
            inFiles_ = isObject;
        } else if (depth_ == 1 && side_ && topIsObject_) {
            side_->clear();
            if (!isObject)
                side_ = nullptr;
        }
        ++depth_;
        return true;
    }

    bool close()
    {
        --depth_;
        if (depth_ == 1) {
            inFiles_ = false;
            side_ = nullptr;
        }
        return true;
    }

    LocalSyncManifest& manifest_;
    std::size_t expectedFiles_;
    QString key_;
    int depth_ = 0;
    bool topIsObject_ = false;
    bool inFiles_ = false;
    bool filesWasObject_ = false;
    QHash<QString, QString> serverPaths_;
    QHash<QString, QString> serverVersions_;
    // The member of per-file server records being read, if any.
    QHash<QString, QString>* side_ = nullptr;
};

// The server paths and versions go to the files the manifest lists; others name nothing.
LocalSyncManifest withServerRecords(LocalSyncManifest manifest, const FilesCollector& collector)
{
    for (auto it = collector.serverPaths().cbegin(); it != collector.serverPaths().cend(); ++it) {
        if (manifest.find(it.key()))
            manifest.setServerPath(it.key(), it.value());
    }
    for (auto it = collector.serverVersions().cbegin(); it != collector.serverVersions().cend(); ++it) {
        if (manifest.find(it.key()))
            manifest.setServerVersion(it.key(), it.value());
    }
    return manifest;
}

// Appends a member of per-file texts, in the order of "files", for the files that have one;
// nothing when none has.
void appendPerFileMember(QByteArray& out, const LocalSyncManifest& manifest, const char* name,
                         const QString* (LocalSyncManifest::*text)(const QString&) const)
{
    bool first = true;
    for (const auto& [path, signature] : manifest.entries()) {
        const QString* value = (manifest.*text)(path);
        if (!value)
            continue;
        if (first) {
            out += ",\n  \"";
            out += name;
            out += "\": {\n    ";
        } else {
            out += ",\n    ";
        }
        first = false;
        appendJsonString(out, path);
        out += ": ";
        appendJsonString(out, *value);
    }
    if (!first)
        out += "\n  }";
}

}

QByteArray encodeLocalSyncManifest(const LocalSyncManifest& manifest, const QString& updatedAt)
{
    QByteArray out;
    out.reserve(qsizetype(64 + manifest.size() * 96));
    out += "{\n  \"version\": 1,\n  \"updated_at\": ";
    appendJsonString(out, updatedAt);
    out += ",\n  \"files\": ";
    if (manifest.empty()) {
        out += "{}";
    } else {
        out += '{';
        bool first = true;
        for (const auto& [path, signature] : manifest.entries()) {
            out += first ? "\n    " : ",\n    ";
            first = false;
            appendJsonString(out, path);
            out += ": ";
            appendJsonString(out, signature);
        }
        out += "\n  }";
    }
    appendPerFileMember(out, manifest, "server_paths", &LocalSyncManifest::serverPath);
    appendPerFileMember(out, manifest, "server_versions", &LocalSyncManifest::serverVersion);
    out += "\n}";
    return out;
}

LocalSyncManifest decodeLocalSyncManifest(const QByteArray& text, NameComparison comparison)
{
    LocalSyncManifest manifest(comparison);
    // The file's writer puts each entry on a line of its own, and no entry is shorter than 16
    // bytes; the bound keeps a text of blank lines from reserving much.
    const auto expectedFiles = std::size_t(std::min(text.count('\n'), text.size() / 16));
    {
        FilesCollector collector(manifest, expectedFiles);
        if (scanJsonQuickly(std::string_view(text.constData(), std::size_t(text.size())), collector))
            return collector.shaped() ? withServerRecords(std::move(manifest), collector)
                                      : LocalSyncManifest(comparison);
    }
    // A text the quick scan leaves to nlohmann's parser is read again from its start.
    manifest = LocalSyncManifest(comparison);
    FilesCollector collector(manifest, expectedFiles);
    nlohmann::json::sax_parse(text.constBegin(), text.constEnd(), &collector);
    if (!collector.shaped())
        return LocalSyncManifest(comparison);
    return withServerRecords(std::move(manifest), collector);
}

}
