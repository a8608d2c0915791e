/*
 * Fixes the format and the lookup rules of the manifest that records a text value for each synced
 * file, with an optional server path and server version. Tests build a LocalSyncManifest through
 * its setters, encode it and decode the bytes again, or decode hand-written text. The file entries
 * carry the rest: a server path or version of a file that is not listed does not survive a save
 * and a load. Decoding tolerates valid JSON of an unexpected shape but throws FormatError for
 * broken text. Lookups follow a NameComparison, either passed in or left to the default.
 */
#include "core/app_error.h"
#include "sync/local_sync_manifest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

TEST(LocalSyncManifest, LaterValueKeepsFirstPosition)
{
    LocalSyncManifest manifest;
    manifest.set(QStringLiteral("b"), QStringLiteral("1"));
    manifest.set(QStringLiteral("a"), QStringLiteral("2"));
    // Setting b again replaces its value but does not move it behind a, so the entries keep the
    // order of their first insertion.
    manifest.set(QStringLiteral("b"), QStringLiteral("3"));
    ASSERT_EQ(manifest.size(), 2u);
    EXPECT_EQ(manifest.entries()[0], std::make_pair(QStringLiteral("b"), QStringLiteral("3")));
    EXPECT_EQ(*manifest.find(QStringLiteral("a")), QStringLiteral("2"));
    EXPECT_EQ(manifest.find(QStringLiteral("c")), nullptr);
}

TEST(LocalSyncManifest, FileLayout)
{
    // The layout is compared byte for byte. An empty manifest still has its files key, but no key
    // for server paths or versions.
    EXPECT_EQ(encodeLocalSyncManifest({}, QStringLiteral("2026-03-01T09:15:02.123456Z")),
              QByteArray("{\n  \"version\": 1,\n  \"updated_at\": \"2026-03-01T09:15:02.123456Z\",\n  \"files\": {}\n}"));

    LocalSyncManifest manifest;
    const QString korean = QString::fromUtf8("\xed\x95\x9c\xea\xb8\x80.txt");
    manifest.set(QStringLiteral("a\\b.txt"), QStringLiteral("5:2026-03-01T09:15:02.123Z"));
    manifest.set(korean, QStringLiteral("7:x"));
    // The \x01 escape ends at the dot, because a dot is not a hex digit; a name starting with one
    // would change the character.
    manifest.set(QStringLiteral("q\"\t\x01.txt"), QStringLiteral("1:y"));
    const QByteArray text = encodeLocalSyncManifest(manifest, QStringLiteral("T"));
    EXPECT_EQ(text, QByteArray("{\n  \"version\": 1,\n  \"updated_at\": \"T\",\n  \"files\": {\n"
                               "    \"a\\\\b.txt\": \"5:2026-03-01T09:15:02.123Z\",\n"
                               "    \"\xed\x95\x9c\xea\xb8\x80.txt\": \"7:x\",\n"
                               "    \"q\\\"\\t\\u0001.txt\": \"1:y\"\n  }\n}"));
    // The expected text is written by hand, so a separate parser confirms that it is valid JSON
    // before the manifest's own decoder reads it.
    EXPECT_TRUE(nlohmann::json::accept(text.toStdString()));
    EXPECT_EQ(decodeLocalSyncManifest(text), manifest);
}

TEST(LocalSyncManifest, ReadingOtherShapes)
{
    // Scalars under files become text, 5 as "5" and null as "null", while a nested object or list
    // shrinks to "{}" or "[]" and loses its content. Only a files key of the outermost object
    // counts, not one inside other or inside a list. When that key is repeated the last one
    // decides, so a final empty list discards the entry read before it.
    const std::pair<const char*, std::vector<std::pair<QString, QString>>> cases[] = {
        {R"({"files": {"a": "1", "b": 5, "c": null, "d": {"x": 1}, "e": [1]}})",
         {{"a", "1"}, {"b", "5"}, {"c", "null"}, {"d", "{}"}, {"e", "[]"}}},
        {R"({"files": ["a", "b"]})", {}},
        {R"({"files": "a"})", {}},
        {R"({"version": 1})", {}},
        {R"([{"files": {"a": "1"}}])", {}},
        {R"({"other": {"files": {"a": "1"}}, "files": {"b": "2"}})", {{"b", "2"}}},
        {R"({"files": {"a": "1"}, "files": {"b": "2"}})", {{"b", "2"}}},
        {R"({"files": {"a": "1"}, "files": []})", {}},
        {R"("text")", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(decodeLocalSyncManifest(QByteArray(text)).entries(), expected) << text;
    // Empty text is broken text, not an empty manifest, and a complete object followed by more
    // text is refused as well.
    for (const char* broken : {"", "{", "{\"files\": {\"a\": \"1\"}} trailing", "not json"})
        EXPECT_THROW(decodeLocalSyncManifest(QByteArray(broken)), FormatError) << broken;
}

// Whatever sits in the file (another program's secrets, say), the message names where it breaks
// and quotes none of it.
TEST(LocalSyncManifest, BrokenTextIsReportedWithoutItsBytes)
{
    // The secret stands in a different place in each text: where JSON should begin, as a key whose
    // value is cut off, as a key without its colon, and directly behind a number too large to
    // store.
    for (const char* broken : {"token=s3cr3tvalue", "{\"files\": {\"s3cr3tvalue\": ", "{\"s3cr3tvalue\" 1}",
                               "{\"files\": 1e999999s3cr3tvalue}"}) {
        try {
            decodeLocalSyncManifest(QByteArray(broken));
            ADD_FAILURE() << broken;
        } catch (const FormatError& error) {
            // Looks for the first six characters of the secret only, so a message that quotes it
            // in part fails too.
            EXPECT_FALSE(error.text().contains(QStringLiteral("s3cr3t"))) << error.text().toStdString();
            EXPECT_TRUE(error.text().startsWith(QStringLiteral("FormatException: the manifest is not valid JSON")))
                << error.text().toStdString();
        }
    }
}

// The server paths of files placed under other names survive a save and a load; a manifest
// written before them reads as it did, and a server path of a file the manifest does not list
// names nothing.
TEST(LocalSyncManifest, ServerPathsOfFilesUnderOtherNames)
{
    LocalSyncManifest manifest;
    manifest.set(QStringLiteral("a.txt"), QStringLiteral("1:x"));
    manifest.set(QStringLiteral("meeting 10_30_.txt"), QStringLiteral("2:y"));
    manifest.setServerPath(QStringLiteral("meeting 10_30_.txt"), QStringLiteral("meeting 10:30?.txt"));
    // A server path equal to the local one needs no record: a.txt is absent from server_paths in
    // the text below, and serverPathOf still returns a.txt for it.
    manifest.setServerPath(QStringLiteral("a.txt"), QStringLiteral("a.txt"));
    const QByteArray text = encodeLocalSyncManifest(manifest, QStringLiteral("T"));
    EXPECT_EQ(text, QByteArray("{\n  \"version\": 1,\n  \"updated_at\": \"T\",\n  \"files\": {\n"
                               "    \"a.txt\": \"1:x\",\n    \"meeting 10_30_.txt\": \"2:y\"\n  },\n"
                               "  \"server_paths\": {\n    \"meeting 10_30_.txt\": \"meeting 10:30?.txt\"\n  }\n}"));
    const LocalSyncManifest read = decodeLocalSyncManifest(text);
    EXPECT_EQ(read, manifest);
    EXPECT_EQ(read.serverPathOf(QStringLiteral("meeting 10_30_.txt")), QStringLiteral("meeting 10:30?.txt"));
    EXPECT_EQ(read.serverPathOf(QStringLiteral("a.txt")), QStringLiteral("a.txt"));

    // In the second row server_paths comes before files, so whether a file is listed can only be
    // settled once both are read; gone is then dropped. In the last row the local path a/b becomes
    // a\b under both keys, while the server's own a:b stays as it is.
    const std::pair<const char*, QHash<QString, QString>> cases[] = {
        {R"({"version": 1, "files": {"a": "1"}})", {}},
        {R"({"server_paths": {"a": "a?", "gone": "g?"}, "files": {"a": "1"}})", {{"a", "a?"}}},
        {R"({"files": {"a": "1"}, "server_paths": {"a": 5}})", {}},
        {R"({"files": {"a": "1"}, "server_paths": ["a"]})", {}},
        {R"({"files": {"a/b": "1"}, "server_paths": {"a/b": "a:b"}})", {{"a\\b", "a:b"}}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(decodeLocalSyncManifest(QByteArray(text)).serverPaths(), expected) << text;
}

// The server version each file was last seen at survives a save, beside the server paths; a
// manifest without them reads as having none.
TEST(LocalSyncManifest, ServerVersionsOfSyncedFiles)
{
    LocalSyncManifest manifest;
    manifest.set(QStringLiteral("a.txt"), QStringLiteral("1:x"));
    manifest.set(QStringLiteral("b_.txt"), QStringLiteral("2:y"));
    manifest.setServerPath(QStringLiteral("b_.txt"), QStringLiteral("b?.txt"));
    manifest.setServerVersion(QStringLiteral("b_.txt"), QStringLiteral("7:2"));
    // gone.txt is not among the files set above, so its version must be missing from the saved
    // text and after the load.
    manifest.setServerVersion(QStringLiteral("gone.txt"), QStringLiteral("7:9"));
    const QByteArray text = encodeLocalSyncManifest(manifest, QStringLiteral("T"));
    EXPECT_TRUE(text.endsWith("  \"server_paths\": {\n    \"b_.txt\": \"b?.txt\"\n  },\n"
                              "  \"server_versions\": {\n    \"b_.txt\": \"7:2\"\n  }\n}"))
        << text.toStdString();
    const LocalSyncManifest read = decodeLocalSyncManifest(text);
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(read.serverVersion(QStringLiteral("b_.txt")), nullptr);
    EXPECT_EQ(*read.serverVersion(QStringLiteral("b_.txt")), QStringLiteral("7:2"));
    EXPECT_EQ(read.serverVersion(QStringLiteral("a.txt")), nullptr);
    EXPECT_EQ(read.serverVersion(QStringLiteral("gone.txt")), nullptr);
    // A version that is not text is ignored, and the file it belongs to is still read.
    EXPECT_EQ(decodeLocalSyncManifest(R"({"files": {"a": "1"}, "server_versions": {"a": 5}})").serverVersion("a"),
              nullptr);
}

// A download of the server's "Docs\Report.txt" over the folder's unedited "docs\report.txt" on
// Windows must find the file's record, or it keeps a needless conflict copy.
// An upload's version names no file id until a listing shows the file: it then takes the id of
// the listed file that is its upload, and no other.
TEST(LocalSyncManifest, UploadsLearnTheirFileIdsFromTheListing)
{
    LocalSyncManifest manifest;
    const QStringList paths{"up.txt", "other.txt", "known.txt", "unlisted.txt", "safe_.txt"};
    for (const QString& path : paths)
        manifest.set(path, QStringLiteral("s"));
    // A version without a file id has two parts, as in 1:10; the id is the third part, as in
    // 1:10:7.
    manifest.setServerVersion(QStringLiteral("up.txt"), QStringLiteral("1:10"));
    manifest.setServerVersion(QStringLiteral("other.txt"), QStringLiteral("1:10"));
    manifest.setServerVersion(QStringLiteral("known.txt"), QStringLiteral("1:10:5"));
    manifest.setServerVersion(QStringLiteral("unlisted.txt"), QStringLiteral("1:10"));
    manifest.setServerVersion(QStringLiteral("safe_.txt"), QStringLiteral("1:10"));
    manifest.setServerPath(QStringLiteral("safe_.txt"), QStringLiteral("safe?.txt"));
    // The listing is keyed by server path, so safe_.txt is found through safe?.txt and becomes
    // 1:10:11. up.txt matches the front of 1:10:7 and takes the id 7, whereas other.txt holds 1:10
    // against 2:10:8 and stays unchanged. known.txt already has the id 5 and keeps it although the
    // listing says 9.
    manifest.learnFileIds({{"up.txt", "1:10:7"},
                           {"other.txt", "2:10:8"},
                           {"known.txt", "1:10:9"},
                           {"safe?.txt", "1:10:11"}});
    EXPECT_EQ(*manifest.serverVersion(QStringLiteral("up.txt")), QStringLiteral("1:10:7"));
    EXPECT_EQ(*manifest.serverVersion(QStringLiteral("other.txt")), QStringLiteral("1:10"));
    EXPECT_EQ(*manifest.serverVersion(QStringLiteral("known.txt")), QStringLiteral("1:10:5"));
    EXPECT_EQ(*manifest.serverVersion(QStringLiteral("unlisted.txt")), QStringLiteral("1:10"));
    EXPECT_EQ(*manifest.serverVersion(QStringLiteral("safe_.txt")), QStringLiteral("1:10:11"));
}

TEST(LocalSyncManifest, PathsAreLookedUpAsThePlatformComparesNames)
{
    struct Case {
        NameComparison comparison;
        const char* listed;
        const char* lookedUp;
        bool found;
    };
    // The second row differs in the case of umlauts, so the comparison has to go beyond ASCII. Its
    // literals are split because a hex escape takes in all hex digits that follow it, and the b
    // and e of "ber" are such digits.
    const Case cases[] = {
        {NameComparison::windows, R"(docs\report.txt)", R"(Docs\Report.txt)", true},
        {NameComparison::windows, "\xc3\x9c" "ber\\\xc3\xa4.txt", "\xc3\xbc" "BER\\\xc3\x84.TXT", true},
        {NameComparison::windows, R"(docs\report.txt)", R"(docs\report.txt.bak)", false},
        {NameComparison::exact, R"(docs\report.txt)", R"(Docs\Report.txt)", false},
        {NameComparison::exact, R"(docs\report.txt)", R"(docs\report.txt)", true},
    };
    for (const Case& c : cases) {
        const QString listed = QString::fromUtf8(c.listed);
        const QString lookedUp = QString::fromUtf8(c.lookedUp);
        LocalSyncManifest manifest(c.comparison);
        manifest.set(listed, QStringLiteral("1:x"));
        manifest.setServerPath(listed, QStringLiteral("server"));
        EXPECT_EQ(manifest.find(lookedUp) != nullptr, c.found) << c.lookedUp;
        // For a path that is not found, serverPathOf returns the path it was asked about.
        EXPECT_EQ(manifest.serverPathOf(lookedUp), c.found ? QStringLiteral("server") : lookedUp) << c.lookedUp;

        const QByteArray text = encodeLocalSyncManifest(manifest, QStringLiteral("T"));
        // The comparison is not stored in the text, so the decoder has to be given the same one
        // again.
        EXPECT_EQ(decodeLocalSyncManifest(text, c.comparison).find(lookedUp) != nullptr, c.found) << c.lookedUp;

        // Recorded again under the other spelling, the file keeps its listed name, and a server
        // path that differs from it only in case is still the server's own spelling.
        manifest.set(lookedUp, QStringLiteral("2:y"));
        manifest.setServerPath(lookedUp, lookedUp);
        EXPECT_EQ(manifest.size(), c.found ? 1u : 2u) << c.lookedUp;
        EXPECT_EQ(manifest.entries()[0].first, listed) << c.lookedUp;
        // Three outcomes: a name that was not found became a second entry, and the first keeps
        // "server". The same spelling makes the server path equal to the local one, which removes
        // the earlier record, so value() gives an empty string. A spelling that differs in case is
        // stored as it was passed.
        const QString serverPathAfter = !c.found ? QStringLiteral("server") : listed == lookedUp ? QString() : lookedUp;
        EXPECT_EQ(manifest.serverPaths().value(listed), serverPathAfter) << c.lookedUp;
    }
}

// The manifest the folder reads follows the file system it runs on.
TEST(LocalSyncManifest, ReadManifestFollowsThePlatformsNames)
{
    // No comparison is passed, so the default applies. The doubled backslash in the raw string is
    // JSON's escape for one, which makes it the same path, apart from case, as the one looked up
    // below.
    const LocalSyncManifest read = decodeLocalSyncManifest(QByteArray(R"({"files": {"docs\\report.txt": "1"}})"));
    EXPECT_EQ(read.find(QStringLiteral("Docs\\Report.txt")) != nullptr, platformNameComparison == NameComparison::windows);
}

}
}
