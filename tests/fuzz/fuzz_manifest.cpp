// The manifest file as a disk, an older version or a hand edit may leave it. Any text either
// fails with FormatError or gives what a plain JSON reader finds under "files", its paths in the
// service's form; a manifest made of any paths and signatures reads back as it was written.
#include "core/app_error.h"
#include "fuzz_check.h"
#include "sync/local_sync_manifest.h"

#include <QHash>
#include <QList>

#include <nlohmann/json.hpp>

namespace dovetrail::fuzz {
namespace {

QString servicePathOf(const std::string& key)
{
    return QString::fromStdString(key).replace(u'/', u'\\');
}

void checkDecode(const QByteArray& text)
{
    LocalSyncManifest manifest;
    bool failed = false;
    try {
        manifest = decodeLocalSyncManifest(text);
    } catch (const FormatError&) {
        failed = true;
    }
    // What a reader that keeps the members' order finds: the last "files" member of a top-level
    // object, when it is an object.
    nlohmann::ordered_json tree;
    try {
        tree = nlohmann::ordered_json::parse(text.constBegin(), text.constEnd());
    } catch (const nlohmann::json::exception&) {
        check(failed, "text that is not JSON is refused");
        return;
    }
    check(!failed, "JSON is read");
    const bool shaped = tree.is_object() && tree.contains("files") && tree["files"].is_object();
    if (!shaped) {
        check(manifest.empty(), "another shape gives an empty manifest");
        return;
    }
    const nlohmann::ordered_json& files = tree["files"];
    // Keys in the service's form: a "/" (written by an earlier build) reads as the backslash, and
    // a later member for the same path replaces the earlier one in its place.
    LocalSyncManifest expected;
    QHash<QString, bool> textValue;
    for (const auto& [key, value] : files.items()) {
        const QString path = servicePathOf(key);
        expected.set(path, value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString());
        textValue[path] = value.is_string();
    }
    check(manifest.size() == expected.size(), "every member of files is read");
    for (std::size_t i = 0; i < manifest.size(); ++i) {
        const auto& [path, signature] = manifest.entries()[i];
        check(path == expected.entries()[i].first, "members keep their keys and order", path);
        if (textValue.value(path))
            check(signature == expected.entries()[i].second, "a text value is kept", signature);
    }
}

void checkRoundTrip(const QByteArray& input)
{
    // Alternating paths and signatures, separated by zero bytes.
    const QList<QByteArray> parts = input.split('\0');
    LocalSyncManifest written;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        written.set(QString::fromUtf8(parts[i]), QString::fromUtf8(parts[i + 1]));
    const QString updatedAt = QStringLiteral("2026-03-01T09:15:02.123456Z");
    const QByteArray text = encodeLocalSyncManifest(written, updatedAt);
    LocalSyncManifest expected;
    for (const auto& [path, signature] : written.entries())
        expected.set(servicePathOf(path.toStdString()), signature);
    check(decodeLocalSyncManifest(text) == expected, "a written manifest reads back the same, in the service's form",
          QString::fromUtf8(text));
    const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(text.constBegin(), text.constEnd());
    check(tree.size() == 3 && tree.begin().key() == "version" && tree["version"] == 1
              && tree["updated_at"] == updatedAt.toStdString() && tree["files"].is_object(),
          "the file holds version, updated_at and files", QString::fromUtf8(text));
    check(!text.endsWith('\n'), "no newline after the last brace");
}

}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace dovetrail::fuzz;
    if (size == 0)
        return 0;
    const QByteArray rest = bytesOf(data + 1, size - 1);
    if (data[0] & 1)
        checkRoundTrip(rest);
    else
        checkDecode(rest);
    return 0;
}
