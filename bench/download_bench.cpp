// Downloads from the fake HTTPS service in a process of its own, through the controller's
// download from the server (downloadRemoteFilesToLocal):
// - a 1 GiB file, the folder's one server file, against curl -o fetching the same file from the
//   same endpoint; with the memory the download adds to the client, and its CPU time beside curl's;
// - a folder of 1,000 files of 4 KiB, into an empty local folder and then once more over the same
//   unchanged files, each against one curl run fetching the same 1,000 URLs over one connection;
//   with the TLS handshakes the client makes for one download.
#include "bench/bench_support.h"
#include "core/app_strings.h"
#include "core/fixed_texts.h"
#include "fakeservice/fake_network_manager.h"
#include "service/api_request.h"
#include "support/home_state_test_access.h"
#include "sync/direct_connection_pool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include <malloc.h>

namespace {

using namespace dovetrail;
using namespace dovetrail::bench;

constexpr double largeLimit = 1.6;
constexpr double memoryLimitMb = 64;
constexpr qint64 largeFileBytes = qint64(1) << 30;
constexpr double batchLimit = 1.4;
constexpr int batchHandshakeLimit = 2;
constexpr int batchFiles = 1000;
constexpr int batchFileBytes = 4096;

bool failed = false;

void check(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The URL of one file's download, as the client builds it.
QUrl downloadUrl(DesktopHomeState& home, const ServiceProcess& service, qint64 fileId)
{
    return withQuery(testAccess(home).apiUri(QStringLiteral("/sync/files/%1/download").arg(fileId)),
                     {{QStringLiteral("member_id"), QString::number(service.memberId)}});
}

bool holdsBytes(const QString& path, const QByteArray& expected)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == expected.size() && file.readAll() == expected;
}

void largeDownloadFigure()
{
    ServiceProcess service({.seededFileBytes = largeFileBytes});
    TempFolder folder("download-1g");
    TempFolder curlFolder("download-curl");
    BenchHome bench(&service, folder.path());
    DesktopHomeState& home = *bench.home;
    const QString target = folder.filePath(QStringLiteral("large.bin"));
    const QString curlTarget = curlFolder.filePath(QStringLiteral("large.bin"));
    const QStringList curl = QStringList{QStringLiteral("curl")} + service.curlOptions()
                             + QStringList{QStringLiteral("-o"), curlTarget,
                                           QString::fromLatin1(downloadUrl(home, service, service.seededFileId).toEncoded())};

    note("1 GiB downloads ...");
    std::vector<double> clients, curls, ratios, added, clientCpu, curlCpu;
    for (int run = 0; run < runs; ++run) {
        const CommandTimes curlTimes = runCommand(curl);
        curls.push_back(curlTimes.seconds);
        curlCpu.push_back(curlTimes.cpuSeconds);
        check(QFileInfo(curlTarget).size() == largeFileBytes, "curl did not fetch the whole file");
        QFile::remove(curlTarget);
        // Memory the process freed earlier and still holds would hide what the download adds.
        malloc_trim(0);
        resetPeakResident();
        const qint64 before = residentBytes();
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        awaitTask(home.downloadRemoteFilesToLocal());
        clients.push_back(seconds(timer.nsecsElapsed()));
        clientCpu.push_back(processCpuSeconds() - cpuBefore);
        added.push_back(double(peakResidentBytes() - before) / 1048576.0);
        check(QFileInfo(target).size() == largeFileBytes,
              "the client did not fetch the whole file: " + test::activityLines(home).first().toStdString());
        QFile::remove(target);
        service.clearRequests();
        ratios.push_back(clients.back() / curls.back());
    }
    const double ratio = median(ratios);
    const double worstAdded = *std::max_element(added.begin(), added.end());
    failed |= ratio > largeLimit || worstAdded > memoryLimitMb;
    std::printf("download of a 1 GiB file, the folder's one server file (median of %d): %.2f s, %.2fx the baseline "
                "(limit %.1fx); memory added %.1f MB at most (limit %.0f)\n",
                runs, median(clients), ratio, largeLimit, worstAdded, memoryLimitMb);
    std::printf("baseline, curl -o with --cacert tests/tls/test-ca.pem from the same endpoint: %.2f s\n",
                median(curls));
    failed |= !printCpuPerGiB(clientCpu, curlCpu, largeFileBytes);
}

// One figure of the 1,000-file downloads: each run's client and curl times.
struct BatchFigure {
    std::vector<double> clients, curls, ratios;
    int worstHandshakes = 0;
    int mostFetched = 0;  // download requests the client sent in one run

    bool missed() const { return median(ratios) > batchLimit || worstHandshakes > batchHandshakeLimit; }
};

void printBatchFigure(const char* what, const BatchFigure& figure)
{
    std::printf("%s (median of %d): %.1f ms, %.2fx the baseline (limit %.1fx); TLS handshakes %d at most "
                "(limit %d); files fetched %d at most\n",
                what, runs, median(figure.clients) * 1e3, median(figure.ratios), batchLimit, figure.worstHandshakes,
                batchHandshakeLimit, figure.mostFetched);
    std::printf("baseline, curl -K with the same 1,000 downloads over one connection: %.1f ms\n",
                median(figure.curls) * 1e3);
}

void batchDownloadFigures()
{
    ServiceProcess service({.seededFiles = batchFiles, .seededFileSize = batchFileBytes});
    TempFolder folder("download-1000");
    TempFolder curlFolder("download-1000-curl");
    TempFolder configFolder("download-1000-config");
    BenchHome bench(&service, folder.path());
    DesktopHomeState& home = *bench.home;
    std::vector<QByteArray> contents;
    for (int i = 0; i < batchFiles; ++i)
        contents.push_back(treeFileBytes(i, batchFileBytes));
    const auto curlTarget = [&](int i) { return curlFolder.filePath(QString::asprintf("file-%06d.dat", i)); };

    // curl fetches the same 1,000 files in one run, over one connection.
    const QString config = configFolder.filePath(QStringLiteral("downloads.curlrc"));
    {
        QFile file(config);
        check(file.open(QIODevice::WriteOnly), "cannot write the curl configuration");
        for (int i = 0; i < batchFiles; ++i) {
            file.write("url = \"" + downloadUrl(home, service, service.firstTreeFileId + i).toEncoded() + "\"\n");
            file.write("output = \"" + curlTarget(i).toUtf8() + "\"\n");
        }
    }
    const QStringList curl
        = QStringList{QStringLiteral("curl")} + service.curlOptions() + QStringList{QStringLiteral("-K"), config};

    int handshakes = 0;
    QObject::connect(bench.network, &QNetworkAccessManager::encrypted, bench.network, [&] { ++handshakes; });
    if (auto* routed = qobject_cast<test::FakeNetworkManager*>(bench.network))
        QObject::connect(routed, &test::FakeNetworkManager::directEncrypted, routed, [&] { ++handshakes; });
    else
        throw std::runtime_error("the bench's network manager does not route direct downloads");
    const QString downloads = QStringLiteral("/sync/files/*/download");

    // One curl run and then one client download; the client's run must leave every file, whole
    // and right, in the folder and log no failure.
    const auto measure = [&](BatchFigure& figure, bool counted, bool freshFolder) {
        const double curlTime = timeCommand(curl);
        for (int i = 0; i < batchFiles; ++i)
            check(holdsBytes(curlTarget(i), contents[i]), "curl did not fetch every file whole");
        curlFolder.clear();
        service.clearRequests();
        // Each run starts without a connection, as curl does.
        bench.network->clearConnectionCache();
        delete DirectConnectionPool::of(bench.network);
        handshakes = 0;
        testAccess(home).activityLog().clear();
        QElapsedTimer timer;
        timer.start();
        awaitTask(home.downloadRemoteFilesToLocal());
        const double clientTime = seconds(timer.nsecsElapsed());
        const int fetched = service.requestCount(QStringLiteral("GET"), downloads);
        service.clearRequests();
        const QString lastLine = test::activityLines(home).value(0);
        check(test::activityLines(home).filter(AppStrings(QStringLiteral("ko")).operationFailed()).isEmpty()
                  && lastLine.contains(fixedTexts::downloadDone),
              "the client's download failed: " + lastLine.toStdString());
        for (int i = 0; i < batchFiles; ++i)
            check(holdsBytes(folder.filePath(treeRelativePath(i)), contents[i]),
                  "the client did not leave every file whole: " + treeRelativePath(i).toStdString());
        if (freshFolder)
            check(fetched == batchFiles, "the client did not fetch every file into the empty folder");
        if (!counted)
            return;
        figure.worstHandshakes = std::max(figure.worstHandshakes, handshakes);
        figure.mostFetched = std::max(figure.mostFetched, fetched);
        figure.curls.push_back(curlTime);
        figure.clients.push_back(clientTime);
        figure.ratios.push_back(clientTime / curlTime);
    };

    note("1,000 downloads of 4 KiB, into an empty folder and again over the same files ...");
    BatchFigure fresh;
    BatchFigure again;
    for (int run = -1; run < runs; ++run) {
        folder.clear();
        measure(fresh, run >= 0, true);
        measure(again, run >= 0, false);
    }
    failed |= fresh.missed() || again.missed();
    printBatchFigure("download from the server of 1,000 files of 4 KiB into an empty folder", fresh);
    printBatchFigure("download from the server of the same 1,000 files again, unchanged and already in the folder",
                     again);
}

// Without arguments every figure; otherwise the ones named: large, batch.
int run(const QStringList& figures)
{
    const auto wanted = [&](const char* name) { return figures.isEmpty() || figures.contains(QLatin1String(name)); };
    if (wanted("large"))
        largeDownloadFigure();
    if (wanted("batch"))
        batchDownloadFigures();
    return failed ? 1 : 0;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(QCoreApplication::arguments().mid(1));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "download_bench: %s\n", error.what());
        return 2;
    }
}
