// The service's faults against the operations that move or remove files: Sync now (upload),
// download, clean-up and selective deletion. Each must report the fault as the product words it,
// keep every local file it does not write, and leave no partial file.

#include "core/fixed_texts.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "faults/fault_bench.h"
#include "support/counted_text.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

QString timeoutPrefixed(const FaultRow& row)
{
    return (row.failure == Failure::Timeout ? fixedTexts::timeoutPrefix : QString()) + row.error;
}

QString syncSummary(int local, int changed, int uploaded)
{
    return fixedTexts::syncDone.arg(local).arg(changed) + fixedTexts::uploadedCount.arg(uploaded);
}

// Bodies of successful answers that these operations do not read as JSON.
FamilyTraits bodyIgnoredTraits(const QString& timeoutError)
{
    FamilyTraits traits;
    traits.wrongShape = R"({"unexpected": [1, 2]})";
    traits.readsBody = false;
    // The one trait that differs between callers: upload and download pass a stall text naming the
    // transfer, the two deletion tests pass requestTimeoutText.
    traits.timeoutError = timeoutError;
    return traits;
}

// Counts forward from ten minutes ago: past(0) is 600 seconds back and past(1) 599, so a.txt and
// b.txt get different times, both in the past. An argument above 600 would give a time in the
// future.
QDateTime past(int seconds)
{
    return QDateTime::currentDateTime().addSecs(-600 + seconds);
}

// An upload the server refuses is logged per file and the sync goes on; one whose connection
// breaks or stalls ends the sync and reaches the user. No upload record is kept for a file the
// server did not take, and the local files are never written.
TEST(FaultMatrix, SyncNowUpload)
{
    forEachRow(faultRows(bodyIgnoredTraits(stallText + fixedTexts::uploadTransferName)), [](const FaultRow& row) {
        FaultBench bench;
        writeFile(bench.local(QStringLiteral("a.txt")), "alpha", past(0));
        writeFile(bench.local(QStringLiteral("b.txt")), "bravo", past(1));
        const auto before = folderState(bench.folder.path());
        bench.inject(QStringLiteral("PUT"), QStringLiteral("/sync/files"), row);
        DesktopHomeState& home = bench.home();
        bench.runGuarded([&home] { return home.syncNow(); });

        EXPECT_FALSE(home.operation().busy);
        EXPECT_EQ(folderState(bench.folder.path()), before);
        const auto records = bench.t.temp.store->getStringsWithPrefix(
            prefKeys::uploadRecordPrefix(FaultBench::folderId));
        const bool manifestSaved = QFileInfo::exists(bench.local(QStringLiteral(".dovetrail/manifest.json")));
        const QStringList lines = bench.activity();
        ASSERT_FALSE(lines.isEmpty());
        switch (row.failure) {
        case Failure::None:
            EXPECT_TRUE(bench.notices().isEmpty()) << joined(bench.notices());
            EXPECT_EQ(lines.first(), syncSummary(2, 2, 2)) << joined(lines);
            EXPECT_EQ(records.size(), 2);
            EXPECT_TRUE(manifestSaved);
            if (row.fault.kind != Fault::Kind::Status)
                EXPECT_EQ(bench.serverPaths(), (QStringList{"a.txt", "b.txt"}));
            break;
        case Failure::Answer:
            EXPECT_TRUE(bench.notices().isEmpty()) << joined(bench.notices());
            EXPECT_TRUE(lines.contains(fixedTexts::uploadFailed + QStringLiteral("a.txt ") + row.error)) << joined(lines);
            EXPECT_TRUE(lines.contains(fixedTexts::uploadFailed + QStringLiteral("b.txt ") + row.error));
            EXPECT_EQ(lines.first(), syncSummary(2, 2, 0));
            EXPECT_TRUE(records.isEmpty());
            EXPECT_TRUE(manifestSaved);
            EXPECT_TRUE(bench.serverPaths().isEmpty());
            break;
        case Failure::Connection:
        case Failure::Timeout:
            ASSERT_EQ(bench.notices().size(), 1);
            EXPECT_TRUE(hasLineStarting(bench.notices(), row.error));
            EXPECT_FALSE(hasLineStarting(lines, fixedTexts::syncDone.section(u'%', 0, 0)));
            EXPECT_TRUE(records.isEmpty());
            EXPECT_FALSE(manifestSaved);
            break;
        }
    });
}

// A refused file is skipped and keeps its local copy; a broken or stalled transfer ends the
// download with the local file untouched and no partial file left behind. A 200 answer's body is
// the file's content, whatever it looks like. Over the client's own connection and through the
// network manager alike.
TEST(FaultMatrix, Download)
{
    const FamilyTraits traits = bodyIgnoredTraits(stallText + fixedTexts::downloadTransferName + QStringLiteral("/sync/files/"));
    forEachRow(faultRows(traits), [](const FaultRow& row) {
      for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "over the client's own connection" : "through the network manager");
        FaultBench bench(FaultBench::Start::SignedIn, serviceSetup(), downloadTimeouts(row));
        if (!direct)
            bench.sendThroughManager();
        const qint64 a = bench.addServerFile(QStringLiteral("a.txt"), "server alpha");
        bench.addServerFile(QStringLiteral("b.txt"), "server bravo");
        writeFile(bench.local(QStringLiteral("a.txt")), "local alpha", past(0));
        const auto before = folderState(bench.folder.path());
        bench.inject(QStringLiteral("GET"), QStringLiteral("/sync/files/%1/download").arg(a), row);
        DesktopHomeState& home = bench.home();
        bench.runGuarded([&home] { return home.downloadRemoteFilesToLocal(); });

        // A download that ends in failure says so in a notice too.
        const bool ends = row.failure == Failure::Connection || row.failure == Failure::Timeout;
        EXPECT_EQ(bench.notices().size(), ends ? 1 : 0) << joined(bench.notices());
        EXPECT_EQ(bool(hasLineStarting(bench.notices(), fixedTexts::downloadFailed)), ends) << joined(bench.notices());
        EXPECT_TRUE(QDir(bench.local(QStringLiteral(".dovetrail"))).entryList({QStringLiteral("*.part")}).isEmpty());
        const QString aPath = bench.local(QStringLiteral("a.txt"));
        const QString bPath = bench.local(QStringLiteral("b.txt"));
        const QStringList lines = bench.activity();
        ASSERT_FALSE(lines.isEmpty());
        switch (row.failure) {
        case Failure::None:
            EXPECT_EQ(readBytes(aPath), row.fault.kind == Fault::Kind::Status ? row.fault.body : "server alpha");
            EXPECT_EQ(readBytes(bPath), "server bravo");
            // The local a.txt, which no sync recorded, is kept as a conflict copy.
            EXPECT_EQ(lines.first(), fixedTexts::downloadDone + counted(2) + fixedTexts::downloadCopiesKept + counted(1)) << joined(lines);
            break;
        case Failure::Answer:
            EXPECT_TRUE(lines.contains(fixedTexts::downloadFileFailed + QStringLiteral("a.txt ") + row.error))
                << joined(lines);
            EXPECT_EQ(folderState(bench.folder.path()).at(QStringLiteral("a.txt")), before.at(QStringLiteral("a.txt")));
            EXPECT_EQ(readBytes(bPath), "server bravo");
            EXPECT_EQ(lines.first(), fixedTexts::downloadDone + counted(1));
            break;
        case Failure::Connection:
        case Failure::Timeout:
            EXPECT_TRUE(hasLineStarting(lines, fixedTexts::downloadFailed + timeoutPrefixed(row)));
            EXPECT_FALSE(hasLineStarting(lines, fixedTexts::downloadDone));
            EXPECT_EQ(folderState(bench.folder.path()), before);
            EXPECT_FALSE(QFileInfo::exists(bench.local(QStringLiteral(".dovetrail/manifest.json"))));
            break;
        }
      }
    });
}

// Clean-up deletes the server file that is not local; a fault on that deletion deletes nothing
// else and touches no local file.
TEST(FaultMatrix, ServerCleanUp)
{
    forEachRow(faultRows(bodyIgnoredTraits(requestTimeoutText)), [](const FaultRow& row) {
        FaultBench bench;
        DesktopHomeState& home = bench.home();
        testAccess(home).group().groupMembers = {{bench.kim, QStringLiteral("owner")}};
        bench.t.view.confirmationAnswer = true;
        bench.addServerFile(QStringLiteral("a.txt"), "alpha");
        const qint64 gone = bench.addServerFile(QStringLiteral("gone.txt"), "gone");
        writeFile(bench.local(QStringLiteral("a.txt")), "alpha", past(0));
        const auto before = folderState(bench.folder.path());
        bench.inject(QStringLiteral("DELETE"), QStringLiteral("/sync/files/%1").arg(gone), row);
        bench.runGuarded([&home] { return home.cleanRemoteFilesMissingLocally(); });

        EXPECT_EQ(folderState(bench.folder.path()), before);
        // A clean-up that ends in failure says so in a notice too.
        const bool ends = row.failure == Failure::Connection || row.failure == Failure::Timeout;
        EXPECT_EQ(bench.notices().size(), ends ? 1 : 0) << joined(bench.notices());
        EXPECT_EQ(bool(hasLineStarting(bench.notices(), fixedTexts::cleanupFailed + row.error)), ends) << joined(bench.notices());
        EXPECT_TRUE(bench.serverPaths().contains(QStringLiteral("a.txt")));
        const QStringList lines = bench.activity();
        ASSERT_FALSE(lines.isEmpty());
        switch (row.failure) {
        case Failure::None:
            EXPECT_TRUE(lines.contains(fixedTexts::cleanupDeleted.arg(1))) << joined(lines);
            EXPECT_EQ(lines.first(), fixedTexts::cleanupDone.arg(1));
            if (row.fault.kind != Fault::Kind::Status)
                EXPECT_EQ(bench.serverPaths(), QStringList{"a.txt"});
            break;
        case Failure::Answer:
            EXPECT_TRUE(lines.contains(fixedTexts::deleteFailed + QStringLiteral("gone.txt ") + row.error)) << joined(lines);
            EXPECT_EQ(lines.first(), fixedTexts::cleanupDone.arg(0));
            EXPECT_EQ(bench.serverPaths(), (QStringList{"a.txt", "gone.txt"}));
            break;
        case Failure::Connection:
        case Failure::Timeout:
            // Ended by its failure, it says nothing of completing.
            EXPECT_TRUE(lines.first().startsWith(fixedTexts::cleanupFailed + row.error)) << joined(lines);
            EXPECT_FALSE(hasLineStarting(lines, fixedTexts::cleanupDone.section(u'%', 0, 0)));
            break;
        }
    });
}

// One of two selected files fails to delete: the other is deleted, both stay local, and the
// selection is cleared.
TEST(FaultMatrix, SelectiveDelete)
{
    forEachRow(faultRows(bodyIgnoredTraits(requestTimeoutText)), [](const FaultRow& row) {
        FaultBench bench;
        DesktopHomeState& home = bench.home();
        const qint64 a = bench.addServerFile(QStringLiteral("a.txt"), "alpha");
        bench.addServerFile(QStringLiteral("b.txt"), "bravo");
        writeFile(bench.local(QStringLiteral("a.txt")), "alpha", past(0));
        writeFile(bench.local(QStringLiteral("b.txt")), "bravo", past(1));
        runTask(testAccess(home).scanFolder());
        runTask(testAccess(home).refreshRemoteFiles(true));
        testAccess(home).folder().selectedSyncedPaths = {QStringLiteral("a.txt"), QStringLiteral("b.txt")};
        bench.t.view.confirmationAnswer = true;
        const auto before = folderState(bench.folder.path());
        bench.inject(QStringLiteral("DELETE"), QStringLiteral("/sync/files/%1").arg(a), row);
        bench.runGuarded([&home] { return home.deleteSelectedSyncedFiles(); });

        EXPECT_EQ(folderState(bench.folder.path()), before);
        EXPECT_TRUE(bench.notices().isEmpty()) << joined(bench.notices());
        EXPECT_TRUE(home.folder().selectedSyncedPaths.isEmpty());
        EXPECT_FALSE(bench.serverPaths().contains(QStringLiteral("b.txt")));
        const QStringList lines = bench.activity();
        ASSERT_FALSE(lines.isEmpty());
        switch (row.failure) {
        case Failure::None:
            EXPECT_EQ(lines.first(), fixedTexts::selectedDeleted.arg(2)) << joined(lines);
            break;
        case Failure::Answer:
            EXPECT_TRUE(lines.contains(fixedTexts::deleteFailed + QStringLiteral("a.txt ") + row.error)) << joined(lines);
            EXPECT_EQ(lines.first(), fixedTexts::selectedDeleted.arg(1));
            EXPECT_EQ(bench.serverPaths(), QStringList{"a.txt"});
            break;
        case Failure::Connection:
        case Failure::Timeout:
            EXPECT_TRUE(hasLineStarting(lines, fixedTexts::deleteFailed + QStringLiteral("a.txt ") + timeoutPrefixed(row)))
                << joined(lines);
            EXPECT_EQ(lines.first(), fixedTexts::selectedDeleted.arg(1));
            break;
        }
    });
}

}
}
