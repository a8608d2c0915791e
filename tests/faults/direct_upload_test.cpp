// Uploads over the client's own connections: the service's faults, refused certificates, an
// oversized answer and a cancellation end them as they end the network manager's uploads, small
// files and large alike; a connection is kept for the next upload and sent on again only where
// no answer began; the route follows the manager's and the proxy settings.

#include "core/app_error.h"
#include "core/cancellation.h"
#include "core/fixed_texts.h"
#include "core/operation_stop.h"
#include "fakeservice/fake_network_manager.h"
#include "faults/fault_bench.h"
#include "service/api_response.h"
#include "service/direct_route.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "sync/direct_connection_pool.h"
#include "sync/upload_transfer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslError>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#endif

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

// Past the direct path's 1 MiB pieces, so that the body is sent as the connection drains.
constexpr qint64 largeBytes = (qint64(4) << 20) + 12345;
constexpr qint64 smallBytes = 4096;

// A signed-in bench with one local file and its upload's URL.
struct LargeUpload {
    explicit LargeUpload(FakeService::Setup setup = serviceSetup(), qint64 size = largeBytes)
        : bench(FaultBench::Start::SignedIn, std::move(setup))
        , size(size)
    {
        QFile file(path);
        QByteArray bytes(size, '\0');
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(i * 7 % 251);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == size);
    }

    QNetworkAccessManager* network() { return testAccess(bench.home()).serviceClient().network; }

    QUrl url()
    {
        return withQuery(testAccess(bench.home()).apiUri(QStringLiteral("/sync/files")),
                         {{QStringLiteral("member_id"), QString::number(bench.kim)},
                          {QStringLiteral("folder_id"), QString::number(FaultBench::folderId)},
                          {QStringLiteral("relative_path"), QStringLiteral("large.bin")}});
    }

    QCoro::Task<ApiResponse> send(const Cancellation* cancellation = nullptr, TransferProgress progress = {})
    {
        return uploadFile(network(), url(), testAccess(bench.home()).serviceClient().binaryHeaders,
                          path, faultTimeouts().transferStall, cancellation, std::move(progress));
    }

    // The text of the error the upload ends with; none when it returns.
    std::optional<QString> failure(std::chrono::milliseconds timeout = 60s)
    {
        try {
            response = runTask(send(), timeout);
            return std::nullopt;
        } catch (const AppError& error) {
            return error.text();
        }
    }

    FaultBench bench;
    qint64 size;
    QString path = bench.local(QStringLiteral("large.bin"));
    ApiResponse response;
};

TEST(DirectUpload, ServiceFaultsEndItAsTheyEndOtherUploads)
{
    FamilyTraits traits;
    traits.wrongShape = R"({"unexpected": [1, 2]})";
    traits.readsBody = false;
    traits.timeoutError = stallText + fixedTexts::uploadTransferName;
    forEachRow(faultRows(traits), [](const FaultRow& row) {
      for (const qint64 size : {smallBytes, largeBytes}) {
        SCOPED_TRACE(size);
        LargeUpload upload(serviceSetup(), size);
        upload.bench.inject(QStringLiteral("PUT"), QStringLiteral("/sync/files"), row);
        const std::optional<QString> failure = upload.failure();
        switch (row.failure) {
        case Failure::None:
            ASSERT_FALSE(failure) << failure->toStdString();
            EXPECT_TRUE(upload.response.succeeded()) << upload.response.status;
            if (row.fault.kind != Fault::Kind::Status) {
                ASSERT_EQ(upload.bench.service.model().files.size(), 1u);
                EXPECT_EQ(upload.bench.service.model().files[0].bytes, readBytes(upload.path));
            }
            break;
        case Failure::Answer:
            ASSERT_FALSE(failure) << failure->toStdString();
            EXPECT_EQ(upload.response.status, row.fault.status);
            EXPECT_EQ(apiErrorMessage(upload.response), row.error);
            EXPECT_EQ(upload.response.contentType, row.fault.contentType);
            break;
        case Failure::Connection:
        case Failure::Timeout:
            ASSERT_TRUE(failure);
            EXPECT_TRUE(failure->startsWith(row.error)) << failure->toStdString();
            break;
        }
      }
    });
}

// A service that keeps its connections open between requests.
FakeService::Setup keepingSetup()
{
    FakeService::Setup setup = serviceSetup();
    setup.requestsPerConnection = 100;
    return setup;
}

// Small uploads to a service that keeps its connections, counting the direct handshakes.
struct KeptUploads {
    KeptUploads()
    {
        auto* network = qobject_cast<FakeNetworkManager*>(upload.network());
        EXPECT_TRUE(network);
        if (network)
            QObject::connect(network, &FakeNetworkManager::directEncrypted, network, [this] { ++handshakes; });
    }

    LargeUpload upload{keepingSetup(), smallBytes};
    int handshakes = 0;
};

int directPuts(FaultBench& bench)
{
    int puts = 0;
    for (const RecordedRequest& request : bench.service.requests())
        puts += request.method == QStringLiteral("PUT") ? 1 : 0;
    return puts;
}

// One handshake carries every upload, and the kept connection goes with its network manager.
TEST(DirectUpload, KeptConnectionCarriesTheNextUploadsAndEndsWithItsManager)
{
    KeptUploads kept;
    LargeUpload& upload = kept.upload;
    const int& handshakes = kept.handshakes;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(runTask(upload.send()).succeeded());
    EXPECT_EQ(handshakes, 1);
    EXPECT_EQ(directPuts(upload.bench), 3);

    auto owner = std::make_unique<QObject>();
    QNetworkAccessManager* own = upload.bench.service.networkManager(owner.get());
    EXPECT_TRUE(runTask(uploadFile(own, upload.url(), testAccess(upload.bench.home()).serviceClient().binaryHeaders,
                                   upload.path, faultTimeouts().transferStall))
                    .succeeded());
    const QPointer<DirectConnectionPool> pool = DirectConnectionPool::of(own);
    const std::optional<DirectRoute> route = directRouteFor(own, upload.url());
    ASSERT_TRUE(route);
    std::unique_ptr<QSslSocket> open = pool->take(*route);
    ASSERT_TRUE(open);
    const QPointer<QSslSocket> watched = open.get();
    pool->keep(*route, std::move(open));
    owner.reset();
    EXPECT_FALSE(pool);
    EXPECT_FALSE(watched);
}

// A kept connection that breaks before any answer byte is sent on again once, on a new connection;
// one that breaks after the answer began fails as any broken connection, without a resend.
TEST(DirectUpload, BrokenKeptConnectionIsResentOnlyBeforeAnyAnswer)
{
#ifdef Q_OS_WIN
    // The break is made under the socket, by shutting it down; Wine's sockets take the next write
    // after that without an error, so the upload waits for its stall limit instead.
    GTEST_SKIP() << "a socket shut down under Qt is not reported to its next write here";
#else
    KeptUploads kept;
    LargeUpload& upload = kept.upload;
    QNetworkAccessManager* network = upload.network();
    const int& handshakes = kept.handshakes;
    ASSERT_TRUE(runTask(upload.send()).succeeded());

    DirectConnectionPool* pool = DirectConnectionPool::of(network);
    const std::optional<DirectRoute> route = directRouteFor(network, upload.url());
    ASSERT_TRUE(route);
    std::unique_ptr<QSslSocket> open = pool->take(*route);
    ASSERT_TRUE(open);
    // Broken under the socket, as a connection the server dropped while idle: the socket learns
    // of it only when the next request is written.
    ::shutdown(int(open->socketDescriptor()), SHUT_RDWR);
    pool->keep(*route, std::move(open));
    std::vector<qint64> seen;
    EXPECT_TRUE(runTask(upload.send(nullptr, [&seen](qint64 bytes) { seen.push_back(bytes); })).succeeded());
    EXPECT_EQ(handshakes, 2);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_EQ(upload.bench.service.model().files.size(), 1u);
    EXPECT_EQ(upload.bench.service.model().files[0].bytes, readBytes(upload.path));

    const int before = directPuts(upload.bench);
    Fault drop;
    drop.kind = Fault::Kind::DropConnection;
    drop.times = 1;
    upload.bench.service.injectFault(QStringLiteral("PUT"), QStringLiteral("/sync/files"), drop);
    const std::optional<QString> failure = upload.failure();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(connectionFailedText)) << failure->toStdString();
    EXPECT_EQ(directPuts(upload.bench), before + 1);
    EXPECT_EQ(handshakes, 2);
#endif
}

TEST(DirectUpload, FlawedCertificatesAreRefusedBeforeAByteIsSent)
{
    const std::vector<std::pair<QString, QSslError::SslError>> cases{
        {QStringLiteral("self-signed-server"), QSslError::SelfSignedCertificate},
        {QStringLiteral("other-host-server"), QSslError::HostNameMismatch},
        {QStringLiteral("expired-server"), QSslError::CertificateExpired},
    };
    for (const auto& [certificate, reason] : cases) {
        SCOPED_TRACE(certificate.toStdString());
        LargeUpload upload(serviceSetup(certificate, QStringLiteral("second-ca.pem")));
        const std::optional<QString> failure = upload.failure();
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->startsWith(fixedTexts::secureConnectionRefused.arg(QStringLiteral("api.dovetrail.test"), QString())))
            << failure->toStdString();
        EXPECT_TRUE(failure->contains(QSslError(reason).errorString())) << failure->toStdString();
        EXPECT_TRUE(upload.bench.service.requests().empty());
    }
}

TEST(DirectUpload, AnswerPastTheLimitFails)
{
    LargeUpload upload;
    Fault padded;
    padded.status = 200;
    padded.body = "{}";
    padded.contentType = "application/json; charset=utf-8";
    padded.paddedSize = maxApiAnswerBytes + 1;
    upload.bench.service.injectFault(QStringLiteral("PUT"), QStringLiteral("/sync/files"), padded);
    EXPECT_EQ(upload.failure(),
              fixedTexts::answerTooLarge.arg(QStringLiteral("api.dovetrail.test"), QStringLiteral("64")));
}

TEST(DirectUpload, ProgressRisesToTheFileSizeAndACancellationEndsIt)
{
    LargeUpload upload;
    std::vector<qint64> seen;
    const ApiResponse response = runTask(upload.send(nullptr, [&seen](qint64 bytes) { seen.push_back(bytes); }));
    EXPECT_TRUE(response.succeeded());
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), largeBytes);

    Cancellation cancellation;
    EXPECT_THROW(runTask(upload.send(&cancellation,
                                     [&cancellation](qint64 bytes) {
                                         if (bytes > 0)
                                             cancellation.cancel();
                                     })),
                 OperationCancelled);
}

// A file cut short while it is sent fails as a file that cannot be read, not as the network's fault.
TEST(DirectUpload, FileShrinkingWhileSentIsAReadError)
{
    LargeUpload upload;
    bool cut = false;
    EXPECT_THROW(runTask(upload.send(nullptr,
                                     [&](qint64) {
                                         if (!std::exchange(cut, true))
                                             ASSERT_TRUE(QFile::resize(upload.path, largeBytes / 2));
                                     })),
                 FileReadError);
    EXPECT_TRUE(upload.bench.service.model().files.empty());
}

TEST(DirectRoute, FollowsTheManagerAndTheProxyItCanTunnelThrough)
{
    const QUrl url(QStringLiteral("https://files.example.com:8443/sync/files?a=1"));
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    const std::optional<DirectRoute> direct = directRouteFor(&network, url);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->host, QStringLiteral("files.example.com"));
    EXPECT_EQ(direct->port, 8443);
    EXPECT_EQ(direct->peerName, direct->host);
    EXPECT_EQ(direct->hostHeader, "files.example.com:8443");
    EXPECT_FALSE(direct->secure);
    EXPECT_FALSE(directRouteFor(&network, QUrl(QStringLiteral("http://files.example.com/sync/files"))));

    const std::vector<std::pair<QNetworkProxy::ProxyType, bool>> proxies{
        {QNetworkProxy::HttpProxy, true},
        {QNetworkProxy::Socks5Proxy, true},
        {QNetworkProxy::HttpCachingProxy, false},
    };
    for (const auto& [type, usable] : proxies) {
        SCOPED_TRACE(int(type));
        network.setProxy(QNetworkProxy(type, QStringLiteral("proxy.example.com"), 3128));
        const std::optional<DirectRoute> route = directRouteFor(&network, url);
        ASSERT_EQ(route.has_value(), usable);
        if (route)
            EXPECT_EQ(route->proxy.hostName(), QStringLiteral("proxy.example.com"));
    }

    FakeService service;
    QNetworkAccessManager* test = service.networkManager(&network);
    const std::optional<DirectRoute> routed = directRouteFor(test, QUrl(service.baseUrl() + QStringLiteral("/x")));
    ASSERT_TRUE(routed);
    EXPECT_EQ(routed->host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(routed->peerName, QStringLiteral("api.dovetrail.test"));
    EXPECT_TRUE(routed->secure);
    EXPECT_FALSE(directRouteFor(test, url));
}

}
}
