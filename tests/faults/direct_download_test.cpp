// Downloads over the client's own connections: a connection is kept for the next download and a
// kept one that broke is asked on again only where no answer began; a large body streams to the
// disk whole, with its progress rising to its size. The service's faults against both paths are
// the download row of the fault matrix.

#include "core/app_error.h"
#include "core/cancellation.h"
#include "core/fixed_texts.h"
#include "core/operation_stop.h"
#include "fakeservice/fake_network_manager.h"
#include "faults/fault_bench.h"
#include "service/direct_route.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "sync/direct_connection_pool.h"
#include "sync/download_transfer.h"

#include <QSslSocket>

#include <gtest/gtest.h>

#include <algorithm>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#endif

namespace dovetrail::test {
namespace {

// A signed-in bench on a service that keeps its connections, counting the direct handshakes.
struct KeptDownloads {
    KeptDownloads()
    {
        auto* network = qobject_cast<FakeNetworkManager*>(client().network);
        EXPECT_TRUE(network);
        if (network)
            QObject::connect(network, &FakeNetworkManager::directEncrypted, network, [this] { ++handshakes; });
    }

    static FakeService::Setup keepingSetup()
    {
        FakeService::Setup setup = serviceSetup();
        setup.requestsPerConnection = 100;
        return setup;
    }

    ServiceClient client() { return testAccess(bench.home()).serviceClient(); }

    DownloadRequest request(qint64 fileId, const Cancellation* cancellation = nullptr)
    {
        return {client().network, client().fileDownloadUrl(fileId, bench.kim), client().jsonHeaders,
                client().timeouts.transferStall, cancellation};
    }

    // The file's bytes as downloaded, or the failure's error.
    QByteArray fetch(qint64 fileId, bool small, TransferProgress progress = {})
    {
        DownloadResult result = runTask(
            fetchDownload(request(fileId), small, bench.local(QStringLiteral(".dovetrail")), std::move(progress)));
        EXPECT_TRUE(result.response.succeeded()) << result.response.status;
        if (!result.content)
            return "<no content>";
        result.content->writeOut();
        return readBytes(result.content->filePath());
    }

    int directGets(qint64 fileId)
    {
        return int(bench.service.requests(QStringLiteral("GET"), QStringLiteral("/sync/files/%1/download").arg(fileId))
                       .size());
    }

    FaultBench bench{FaultBench::Start::SignedIn, keepingSetup()};
    int handshakes = 0;
};

TEST(DirectDownload, KeptConnectionCarriesTheNextDownloads)
{
    KeptDownloads kept;
    const qint64 a = kept.bench.addServerFile(QStringLiteral("a.txt"), "alpha");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kept.fetch(a, true), "alpha");
    EXPECT_EQ(kept.handshakes, 1);
    EXPECT_EQ(kept.directGets(a), 3);
}

// A folder's files are asked for one after another over the one kept connection, small and large
// alike: a connection for each file, or a second one beside it, would cost a handshake each.
TEST(DirectDownload, FolderDownloadAsksForEveryFileOnOneConnection)
{
    KeptDownloads kept;
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 0; i < 6; ++i)
        files.emplace_back(QStringLiteral("small-%1.txt").arg(i), QByteArray::number(i).repeated(100));
    files.emplace_back(QStringLiteral("docs/large.bin"), QByteArray(3 << 20, 'L'));
    for (const auto& [path, bytes] : files)
        kept.bench.addServerFile(path, bytes);
    DesktopHomeState& home = kept.bench.home();
    kept.bench.runGuarded([&home] { return home.downloadRemoteFilesToLocal(); });
    ASSERT_TRUE(hasLineStarting(kept.bench.activity(), fixedTexts::downloadDone)) << joined(kept.bench.activity());
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(readBytes(kept.bench.local(path)), bytes) << path.toStdString();
    EXPECT_EQ(kept.handshakes, 1);
}

// Past the batches handed to the disk and the socket's read buffer, with a size no batch divides.
TEST(DirectDownload, LargeBodyStreamsWholeWithRisingProgress)
{
    KeptDownloads kept;
    QByteArray bytes((qint64(5) << 20) + 4321, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13 % 251);
    const qint64 large = kept.bench.addServerFile(QStringLiteral("large.bin"), bytes);
    std::vector<qint64> seen;
    EXPECT_EQ(kept.fetch(large, false, [&seen](qint64 received) { seen.push_back(received); }), bytes);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), bytes.size());
    // A body larger than a small download may hold is asked for again as a large one.
    EXPECT_EQ(kept.fetch(large, true), bytes);
    EXPECT_EQ(kept.directGets(large), 3);

    // In chunks of no stated length, each piece handed on once, whatever arrives while the disk
    // takes a batch.
    const qint64 padded = qint64(5) << 20;
    kept.bench.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files/%1/download").arg(large),
                                   {.kind = Fault::Kind::Status, .status = 200, .body = "chunked",
                                    .contentType = "application/octet-stream", .times = 1, .paddedSize = padded});
    EXPECT_EQ(kept.fetch(large, false), QByteArray("chunked") + QByteArray(padded - 7, ' '));

    Cancellation cancellation;
    cancellation.cancel();
    EXPECT_THROW(runTask(fetchDownload(kept.request(large, &cancellation), false, kept.bench.local(QStringLiteral(".dovetrail")))),
                 OperationCancelled);
}

// A kept connection that breaks before any answer byte is asked on again once, on a new connection;
// one that breaks after the answer began fails as any broken connection, without a second request.
TEST(DirectDownload, BrokenKeptConnectionIsAskedAgainOnlyBeforeAnyAnswer)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a socket shut down under Qt is not reported to its next write here";
#else
    KeptDownloads kept;
    const qint64 a = kept.bench.addServerFile(QStringLiteral("a.txt"), "alpha");
    EXPECT_EQ(kept.fetch(a, true), "alpha");

    QNetworkAccessManager* network = kept.client().network;
    DirectConnectionPool* pool = DirectConnectionPool::of(network);
    const std::optional<DirectRoute> route = directRouteFor(network, kept.request(a).url);
    ASSERT_TRUE(route);
    std::unique_ptr<QSslSocket> open = pool->take(*route);
    ASSERT_TRUE(open);
    ::shutdown(int(open->socketDescriptor()), SHUT_RDWR);
    pool->keep(*route, std::move(open));
    EXPECT_EQ(kept.fetch(a, true), "alpha");
    EXPECT_EQ(kept.handshakes, 2);

    const int before = kept.directGets(a);
    Fault drop;
    drop.kind = Fault::Kind::DropMidBody;
    drop.times = 1;
    kept.bench.service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files/%1/download").arg(a), drop);
    EXPECT_THROW(runTask(fetchDownload(kept.request(a), true, kept.bench.local(QStringLiteral(".dovetrail")))),
                 NetworkError);
    EXPECT_EQ(kept.directGets(a), before + 1);
    EXPECT_EQ(kept.handshakes, 2);
#endif
}

}
}
