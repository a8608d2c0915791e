// A 200 answer whose compressed body the network stack gives up on (here: blanks compressed so far
// that Qt takes them for a decompression bomb) is not an answer: the operation fails, and a download
// keeps the local file instead of replacing it with what little was decoded. Only the network
// manager asks for compressed answers: a download over the client's own connection takes the bytes
// as they are, so this one goes through the manager.

#include "core/fixed_texts.h"
#include "faults/fault_bench.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"

#include <QDir>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

const QString unreadable = fixedTexts::answerUnreadable.arg(QStringLiteral("api.dovetrail.test"), QString());

// 20 MiB of blanks: the server compresses text and JSON types, Qt stops decoding such a ratio.
Fault undecodable(QByteArray contentType)
{
    Fault fault;
    fault.status = 200;
    fault.body = "[]";
    fault.contentType = std::move(contentType);
    fault.paddedSize = qint64(20) << 20;
    return fault;
}

RequestTimeouts roomyTimeouts()
{
    return {std::chrono::seconds(60), std::chrono::seconds(60), std::chrono::seconds(60)};
}

TEST(UndecodableAnswer, ListingFails)
{
    FaultBench bench(FaultBench::Start::SignedIn, serviceSetup(), roomyTimeouts());
    bench.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), undecodable("application/json"));
    runTask(testAccess(bench.home()).refreshRemoteFiles(true));
    EXPECT_TRUE(hasLineStarting(bench.activity(), fixedTexts::listingFailed + unreadable));
}

TEST(UndecodableAnswer, DownloadKeepsTheLocalFile)
{
    FaultBench bench(FaultBench::Start::SignedIn, serviceSetup(), roomyTimeouts());
    const qint64 a = bench.addServerFile(QStringLiteral("a.txt"), "server alpha");
    writeFile(bench.local(QStringLiteral("a.txt")), "local alpha", QDateTime::currentDateTime().addSecs(-600));
    const auto before = folderState(bench.folder.path());
    bench.sendThroughManager();
    bench.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files/%1/download").arg(a),
                              undecodable("text/plain"));
    DesktopHomeState& home = bench.home();
    bench.runGuarded([&home] { return home.downloadRemoteFilesToLocal(); });

    EXPECT_TRUE(hasLineStarting(bench.activity(), fixedTexts::downloadFailed + unreadable));
    EXPECT_EQ(folderState(bench.folder.path()), before);
    EXPECT_TRUE(QDir(bench.local(QStringLiteral(".dovetrail"))).entryList({QStringLiteral("*.part")}).isEmpty());
}

}
}
