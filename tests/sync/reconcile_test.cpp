#include "sync/reconcile.h"

#include "support/qt_printers.h"
#include "sync/file_signature.h"
#include "sync/manifest_store.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>

namespace dovetrail {
namespace {

// Entries made here differ in relPath alone. The upload plan test relies on this: it takes the
// signature of one entry and uses it in the records of the others.
LocalFileEntry entry(const QString& relPath)
{
    return LocalFileEntry{relPath, 1, {}, QStringLiteral("/f/")};
}

// Keeps the order of the entries, so comparing the result also checks the order and not just the
// membership.
QStringList paths(const std::vector<LocalFileEntry>& entries)
{
    QStringList result;
    for (const LocalFileEntry& e : entries)
        result << e.relPath;
    return result;
}

LocalSyncManifest manifest(std::initializer_list<std::pair<const char*, const char*>> items)
{
    LocalSyncManifest result;
    for (const auto& [path, signature] : items)
        result.set(QString::fromUtf8(path), QString::fromUtf8(signature));
    return result;
}

// One file a case: what the last sync recorded, what it is now, whether the server lists it.
TEST(Reconcile, SyncNowCandidates)
{
    const struct {
        const char* what;
        std::optional<const char*> stored;
        bool onServer;
        bool changed;
    } cases[] = {
        {"unchanged and listed", "s1", true, false},
        {"edited since the last sync", "s0", true, true},
        {"never synced", std::nullopt, true, true},
        {"unchanged but gone from the server", "s1", false, true},
        {"new and not on the server", std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QStringLiteral("docs\\a.txt");
        const std::vector<LocalFileEntry> local{entry(path)};
        LocalSyncManifest stored;
        if (c.stored)
            stored.set(path, QString::fromUtf8(*c.stored));
        const QHash<QString, QString> listed =
            c.onServer ? QHash<QString, QString>{{path, QStringLiteral("v1")}} : QHash<QString, QString>{};
        const ListedPaths onServer(listed, {});
        EXPECT_EQ(changedEntries(local, stored, manifest({{"docs\\a.txt", "s1"}}), onServer).size(),
                  c.changed ? 1u : 0u);
        EXPECT_EQ(missingPaths(local, onServer).contains(path), !c.onServer);
    }
}

// A file a download placed under a name of its own is listed under that name, and only while the
// server lists the path it came from.
TEST(Reconcile, ListedUnderTheLocalNameOfAPlacedFile)
{
    LocalSyncManifest manifest;
    manifest.setServerPath(QStringLiteral("a_.txt"), QStringLiteral("a?.txt"));
    const QHash<QString, QString> listed{{QStringLiteral("a?.txt"), QStringLiteral("v1")}};
    const ListedPaths onServer(listed, manifest);
    EXPECT_TRUE(onServer.contains(QStringLiteral("a_.txt")));
    EXPECT_TRUE(onServer.contains(QStringLiteral("a?.txt")));
    EXPECT_FALSE(onServer.contains(QStringLiteral("b.txt")));
    const QHash<QString, QString> none;
    EXPECT_FALSE(ListedPaths(none, manifest).contains(QStringLiteral("a_.txt")));
}

TEST(Reconcile, SyncNowKeepsTheScansOrder)
{
    const std::vector<LocalFileEntry> local{entry(QStringLiteral("c")), entry(QStringLiteral("a")),
                                            entry(QStringLiteral("b"))};
    // With empty manifests and an empty listing all three files are candidates. The input c, a, b
    // is deliberately unsorted, so a result that was sorted on the way would not match.
    EXPECT_EQ(paths(changedEntries(local, {}, {}, {})), (QStringList{"c", "a", "b"}));
}

// The manifests are looked up in the scan's order first; files in another order, or missing
// from the record, are found all the same.
TEST(Reconcile, SyncNowCandidatesWhateverTheManifestsOrder)
{
    const std::vector<LocalFileEntry> local{entry(QStringLiteral("d")), entry(QStringLiteral("c")),
                                            entry(QStringLiteral("a")), entry(QStringLiteral("b"))};
    const LocalSyncManifest current = buildLocalSyncManifest(local);
    QHash<QString, QString> listed;
    LocalSyncManifest stored;
    // The last sync saw b first, and c with another signature; d is new.
    for (const char* path : {"b", "a", "c"}) {
        const QString relPath = QString::fromLatin1(path);
        listed.insert(relPath, QStringLiteral("v1"));
        stored.set(relPath, relPath == u"c" ? QStringLiteral("older") : *current.find(relPath));
    }
    listed.insert(QStringLiteral("d"), QStringLiteral("v1"));
    const ListedPaths onServer(listed, {});
    EXPECT_EQ(paths(changedEntries(local, stored, current, onServer)), (QStringList{"d", "c"}));
}

TEST(Reconcile, UploadFollowsTheServerAndTheUploadRecord)
{
    // An upload is skipped in one combination only: the record equals the current signature and
    // the file is still listed. The last case holds a record that is present but empty, which must
    // not count as a match.
    const struct {
        const char* what;
        bool missing;
        std::optional<QString> record;
        bool upload;
    } cases[] = {
        {"these contents uploaded before and listed", false, QStringLiteral("sig"), false},
        {"these contents uploaded before but gone from the server", true, QStringLiteral("sig"), true},
        {"other contents uploaded before", false, QStringLiteral("old"), true},
        {"never uploaded", false, std::nullopt, true},
        {"an empty record", false, QString(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(needsUpload(QStringLiteral("sig"), c.missing, c.record), c.upload) << c.what;
}

// The plan keeps the candidates' order and looks records up by full path.
TEST(Reconcile, UploadPlanCarriesTheSignatureToRecord)
{
    const std::vector<LocalFileEntry> changed{entry(QStringLiteral("b")), entry(QStringLiteral("a")),
                                              entry(QStringLiteral("c"))};
    const QString signature = localFileSignature(changed[0]);
    // All three signatures match, so the outcome hangs on the keys and the missing set. "/f/a" is
    // found and still listed, so a is dropped. "/f/c" is found, but c is missing from the server,
    // so it is uploaded again. For b no record is found under "/f/b", so it is uploaded as well.
    const QHash<QString, QString> records{{QStringLiteral("/f/a"), signature}, {QStringLiteral("/f/c"), signature},
                                          // Recorded under its relative path: not this file's record.
                                          {QStringLiteral("b"), signature}};
    const std::vector<PlannedUpload> plan = planUploads(changed, {QStringLiteral("c")}, records);
    // The fatal check guards the indexing below, which would read past the end of a shorter plan.
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].entry.relPath, QStringLiteral("b"));
    EXPECT_EQ(plan[1].entry.relPath, QStringLiteral("c"));
    EXPECT_EQ(plan[0].signature, signature);
}

// A placed file goes up under its server path only while no local file has that path itself.
TEST(Reconcile, UploadsToAPathAnotherLocalFileHoldsAreTakenOut)
{
    LocalSyncManifest names;
    for (const char* path : {"CON.txt", "_CON.txt", "a_b_.txt", "own.txt"})
        names.set(QString::fromUtf8(path), QStringLiteral("s"));
    names.setServerPath(QStringLiteral("_CON.txt"), QStringLiteral("CON.txt"));
    names.setServerPath(QStringLiteral("a_b_.txt"), QStringLiteral("a:b?.txt"));
    std::vector<PlannedUpload> plan;
    for (const char* path : {"CON.txt", "_CON.txt", "a_b_.txt", "own.txt"}) {
        const QString relPath = QString::fromUtf8(path);
        plan.push_back({entry(relPath), QStringLiteral("s"), names.serverPathOf(relPath)});
    }
    const std::vector<PlannedUpload> taken = takeUploadsToHeldPaths(plan, names);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].entry.relPath, QStringLiteral("_CON.txt"));
    QStringList left;
    for (const PlannedUpload& planned : plan)
        left << planned.serverPath;
    EXPECT_EQ(left, (QStringList{"CON.txt", "a:b?.txt", "own.txt"}));
}

// Sync now keeps a local file aside only when the server's file is another member's upload that
// this member has not seen.
TEST(Reconcile, AnotherMembersUploadThisMemberHasNotSeen)
{
    const qint64 me = 1;
    LocalSyncManifest lastSync;
    lastSync.set(QStringLiteral("seen.txt"), QStringLiteral("s"));
    lastSync.setServerVersion(QStringLiteral("seen.txt"), QStringLiteral("2:10"));
    lastSync.set(QStringLiteral("old.txt"), QStringLiteral("s"));
    lastSync.set(QStringLiteral("known.txt"), QStringLiteral("s"));
    lastSync.setServerVersion(QStringLiteral("known.txt"), QStringLiteral("2:10:40"));
    const struct {
        const char* what;
        const char* path;
        std::optional<QString> listed;
        bool unseen;
    } cases[] = {
        {"as last seen", "seen.txt", "2:10", false},
        {"as last seen, the listing naming the id", "seen.txt", "2:10:40", false},
        {"the same file by its id", "known.txt", "2:10:40", false},
        {"another file of the same member and size where it was", "known.txt", "2:10:41", true},
        {"another member uploaded since", "seen.txt", "3:10", true},
        {"the same member uploaded another size", "seen.txt", "2:11", true},
        {"this member's own upload", "seen.txt", "1:12", false},
        {"recorded without a version", "old.txt", "2:10", false},
        {"made here under another member's name", "new.txt", "2:10", true},
        {"made here under this member's name", "new.txt", "1:10", false},
        {"not listed", "seen.txt", std::nullopt, false},
        {"the listing names no uploader", "new.txt", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(anotherMembersUnseenUpload(lastSync, QString::fromUtf8(c.path), c.listed ? &*c.listed : nullptr, me),
                  c.unseen)
            << c.what;
    }
}

// Sync now gives back to the server only what this member has: an unchanged copy of another
// member's upload that the server no longer lists stays local.
TEST(Reconcile, AnotherMembersDeletedUpload)
{
    const qint64 me = 1;
    LocalSyncManifest lastSync;
    lastSync.set(QStringLiteral("theirs.txt"), QStringLiteral("s"));
    lastSync.setServerVersion(QStringLiteral("theirs.txt"), QStringLiteral("2:10"));
    lastSync.set(QStringLiteral("mine.txt"), QStringLiteral("s"));
    lastSync.setServerVersion(QStringLiteral("mine.txt"), QStringLiteral("1:10"));
    lastSync.set(QStringLiteral("old.txt"), QStringLiteral("s"));
    const struct {
        const char* path;
        const char* signature;
        bool deleted;
    } cases[] = {
        {"theirs.txt", "s", true},  {"theirs.txt", "edited", false}, {"mine.txt", "s", false},
        {"old.txt", "s", false},    {"new.txt", "s", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deletedUploadOfAnother(lastSync, QString::fromUtf8(c.path), QString::fromUtf8(c.signature), me),
                  c.deleted)
            << c.path << " " << c.signature;
    }
}

// A download keeps aside an unchanged copy of this member's upload only when the server's file at
// its path is another file than the one uploaded: that upload has left the server.
TEST(Reconcile, OwnUploadGoneFromServer)
{
    const qint64 me = 1;
    LocalSyncManifest lastSync;
    const QStringList versions{"1:10:40", "1:10", "2:10:40"};
    for (const QString& version : versions) {
        lastSync.set(version, QStringLiteral("s"));
        lastSync.setServerVersion(version, version);
    }
    lastSync.set(QStringLiteral("none"), QStringLiteral("s"));
    const struct {
        const char* path;
        qint64 listedId;
        bool gone;
    } cases[] = {
        {"1:10:40", 40, false}, {"1:10:40", 41, true}, {"1:10", 41, false},
        {"2:10:40", 41, false}, {"none", 41, false},   {"unknown", 41, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ownUploadGoneFromServer(lastSync, QString::fromUtf8(c.path), c.listedId, me), c.gone)
            << c.path << " against " << c.listedId;
}

TEST(Reconcile, CleanUpDeletesExactlyTheServerFilesWithoutALocalPath)
{
    const std::vector<ListedFile> listed{{1, QStringLiteral("keep.txt")},
                                         {2, QStringLiteral("공유\\gone.txt")},
                                         {3, QStringLiteral("공유\\kept.txt")},
                                         // A separator the scan never gives: not the local file.
                                         {4, QStringLiteral("공유/kept.txt")},
                                         {5, QStringLiteral("KEEP.TXT")},
                                         // Held under the name a download gives it, whatever put it there.
                                         {6, QStringLiteral("공유\\a:b?.txt")},
                                         {7, QStringLiteral("gone?.txt")}};
    const QSet<QString> local{QStringLiteral("keep.txt"), QStringLiteral("공유\\kept.txt"),
                              QStringLiteral("공유\\a_b_.txt")};
    const QString folder = QStringLiteral("/home/u/group");
    QList<qint64> deleted;
    for (const ListedFile& file : remoteFilesMissingLocally(listed, local, folder))
        deleted << file.id;
    EXPECT_EQ(deleted, (QList<qint64>{2, 4, 5, 7}));
    EXPECT_TRUE(remoteFilesMissingLocally({}, local, folder).empty());
}

TEST(Reconcile, DownloadPlanGivesEachLocalFileOneServerFile)
{
    const QString folder = QStringLiteral("/home/u/group");
    // Several server paths can end up at one local path: "d/b.txt", "d//b.txt" and "d\b.txt" share
    // a target, and "a?.txt" becomes "a_.txt". One of them is fetched. The others carry the
    // winner's server path in takenBy, so in the second case file 1 yields to "d\b.txt" although
    // it is listed first.
    const struct {
        const char* what;
        std::vector<ListedFile> listed;
        // Per listed file: the server path that takes its place, or none when it is fetched.
        std::vector<std::optional<QString>> takenBy;
    } cases[] = {
        {"distinct files", {{1, "a.txt"}, {2, "d\\b.txt"}}, {std::nullopt, std::nullopt}},
        {"the exact form wins though listed second",
         {{1, "d/b.txt"}, {2, "d\\b.txt"}},
         {QStringLiteral("d\\b.txt"), std::nullopt}},
        {"without an exact form the first listed wins",
         {{1, "d/b.txt"}, {2, "d//b.txt"}},
         {std::nullopt, QStringLiteral("d/b.txt")}},
        {"a name made safe meets the name it became",
         {{1, "a?.txt"}, {2, "a_.txt"}},
         {QStringLiteral("a_.txt"), std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PlannedDownload> plan = planDownloads(c.listed, folder);
        // Files that lose their place stay in the plan, so plan and listing have equal length and
        // index i means the same file in both.
        ASSERT_EQ(plan.size(), c.listed.size());
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].file.id, c.listed[i].id);
            // The separator is part of the prefix, so a target in a sibling such as
            // "/home/u/group2" would not pass.
            EXPECT_TRUE(plan[i].target.startsWith(folder + QDir::separator()));
            EXPECT_EQ(plan[i].takenBy, c.takenBy[i]) << i;
        }
    }
}

// A file the folder holds under a name that the safe-name rules would change is the server
// file of that name; the platform's own rule decides which names it can hold as given.
TEST(Reconcile, DownloadPlanFindsAFileTheFolderHoldsUnderTheServersName)
{
    const QString folder = QStringLiteral("/home/u/group");
    const QString sep = QDir::separator();
    const QSet<QString> held{folder + sep + QStringLiteral("docs") + sep + QStringLiteral("x<y>.txt"),
                             folder + sep + QStringLiteral("draft."), folder + sep + QStringLiteral("a  b.txt")};
    const auto holds = [&](const QString& path) { return held.contains(path); };
    const struct {
        const char* path;
        const char* exactTarget;
        const char* windowsTarget;
    } cases[] = {
        {"docs\\x<y>.txt", "docs/x<y>.txt", "docs/x_y_.txt"},
        {"docs\\x_y_.txt", "docs/x_y_.txt", "docs/x_y_.txt"},
        {"draft.", "draft.", "draft"},
        {"a  b.txt", "a  b.txt", "a  b.txt"},
        // Not in the folder under its own name: the safe name, as always.
        {"c?.txt", "c_.txt", "c_.txt"},
        {"../docs\\x<y>.txt", "docs/x_y_.txt", "docs/x_y_.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::vector<ListedFile> listed{{1, QString::fromUtf8(c.path)}};
        for (const auto& [comparison, expected] : {std::pair{NameComparison::exact, c.exactTarget},
                                                   std::pair{NameComparison::windows, c.windowsTarget}}) {
            const std::vector<PlannedDownload> plan = planDownloads(listed, folder, comparison, holds);
            ASSERT_EQ(plan.size(), 1u);
            EXPECT_EQ(plan[0].target, folder + sep + QString::fromUtf8(expected).replace(u'/', sep));
            EXPECT_TRUE(plan[0].fetched());
        }
    }
    // Both the server's name and the name it would become are listed: each keeps its own file.
    const std::vector<PlannedDownload> plan =
        planDownloads({{1, QStringLiteral("docs\\x<y>.txt")}, {2, QStringLiteral("docs\\x_y_.txt")}}, folder,
                      NameComparison::exact, holds);
    EXPECT_TRUE(plan[0].fetched());
    EXPECT_TRUE(plan[1].fetched());
    EXPECT_NE(plan[0].target, plan[1].target);
}

TEST(Reconcile, DownloadPlanRefusesPathsIntoTheMetadataDirectory)
{
    const QString folder = QStringLiteral("/home/u/group");
    // The two flags say whether the path is refused under exact and under Windows name comparison.
    // A leading ".." does not hide the directory name from the check. The name matters directly
    // below the group folder, so "docs\.dovetrail" is allowed.
    const struct {
        const char* path;
        bool exact;
        bool windows;
    } cases[] = {
        {".dovetrail\\manifest.json", true, true},
        {".dovetrail", true, true},
        {"../.dovetrail/manifest.json", true, true},
        // Made safe, the trailing dot and spaces go before the name reaches the disk.
        {".dovetrail. \\x.txt", true, true},
        {".DoveTrail\\manifest.json", false, true},
        {".dovetrail2\\x.txt", false, false},
        {"docs\\.dovetrail\\x.txt", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The second file is a control: refusing the first must not stop its neighbour from being
        // fetched.
        const std::vector<ListedFile> listed{{1, QString::fromUtf8(c.path)}, {2, QStringLiteral("a.txt")}};
        // The comparison is passed in, so both rules are tested whatever platform runs the test.
        for (const auto& [comparison, refused] :
             {std::pair{NameComparison::exact, c.exact}, std::pair{NameComparison::windows, c.windows}}) {
            const std::vector<PlannedDownload> plan = planDownloads(listed, folder, comparison);
            ASSERT_EQ(plan.size(), 2u);
            EXPECT_EQ(plan[0].intoMetaDirectory, refused);
            EXPECT_EQ(plan[0].fetched(), !refused);
            EXPECT_TRUE(plan[1].fetched());
        }
    }
}

TEST(Reconcile, MetadataDirectoryNamesAsThePlatformComparesThem)
{
    // Here the name is judged as given. Exact comparison therefore does not match ".dovetrail.",
    // while the download plan refuses ".dovetrail. " even under exact comparison, because it
    // cleans the name first. Trailing dots and spaces are ignored under Windows comparison, but a
    // leading space makes a different name.
    const struct {
        const char* name;
        bool exact;
        bool windows;
    } cases[] = {
        {".dovetrail", true, true},   {".DOVETRAIL", false, true},   {".dovetrail.", false, true},
        {".dovetrail . ", false, true}, {".dovetrail2", false, false}, {"dovetrail", false, false},
        {" .dovetrail", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesLocalSyncMetaDirectory(QString::fromUtf8(c.name), NameComparison::exact), c.exact) << c.name;
        EXPECT_EQ(namesLocalSyncMetaDirectory(QString::fromUtf8(c.name), NameComparison::windows), c.windows) << c.name;
    }
}

}
}
