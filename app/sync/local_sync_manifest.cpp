#include "sync/local_sync_manifest.h"

#include "core/app_error.h"

#include <nlohmann/json.hpp>

#include <string>

namespace dovetrail {

void LocalSyncManifest::set(const QString& relPath, const QString& signature)
{
    const auto it = index_.constFind(relPath);
    if (it != index_.cend()) {
        entries_[*it].second = signature;
        return;
    }
    index_.insert(relPath, entries_.size());
    entries_.emplace_back(relPath, signature);
}

const QString* LocalSyncManifest::find(const QString& relPath) const
{
    const auto it = index_.constFind(relPath);
    return it == index_.cend() ? nullptr : &entries_[*it].second;
}

void LocalSyncManifest::reserve(std::size_t count)
{
    entries_.reserve(count);
    index_.reserve(qsizetype(count));
}

namespace {

void appendJsonString(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const QByteArray utf8 = text.toUtf8();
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
    out += '"';
}

// Collects the members of the top-level "files" object as they stream past, so a large
// manifest is read without building a tree.
class FilesCollector : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit FilesCollector(LocalSyncManifest& manifest) : manifest_(manifest) {}

    bool null() override { return scalar(QStringLiteral("null")); }
    bool boolean(bool value) override { return scalar(value ? QStringLiteral("true") : QStringLiteral("false")); }
    bool number_integer(number_integer_t value) override { return scalar(QString::number(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(QString::number(value)); }
    bool number_float(number_float_t, const string_t& text) override { return scalar(QString::fromStdString(text)); }
    bool string(string_t& value) override { return scalar(QString::fromStdString(value)); }
    bool binary(binary_t&) override { return scalar(QString()); }

    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& value) override
    {
        if (depth_ == 1)
            inFiles_ = value == "files";
        else if (depth_ == 2 && inFiles_)
            key_ = QString::fromStdString(value);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override
    {
        throw FormatError(QStringLiteral("FormatException: %1 (at byte %2)")
                              .arg(QString::fromUtf8(error.what()))
                              .arg(position));
    }

    bool shaped() const { return filesWasObject_; }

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
        manifest_ = LocalSyncManifest();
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
        }
        ++depth_;
        return true;
    }

    bool close()
    {
        --depth_;
        if (depth_ == 1)
            inFiles_ = false;
        return true;
    }

    LocalSyncManifest& manifest_;
    QString key_;
    int depth_ = 0;
    bool topIsObject_ = false;
    bool inFiles_ = false;
    bool filesWasObject_ = false;
};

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
    out += "\n}";
    return out;
}

LocalSyncManifest decodeLocalSyncManifest(const QByteArray& text)
{
    LocalSyncManifest manifest;
    FilesCollector collector(manifest);
    nlohmann::json::sax_parse(text.constBegin(), text.constEnd(), &collector);
    if (!collector.shaped())
        return {};
    return manifest;
}

}
