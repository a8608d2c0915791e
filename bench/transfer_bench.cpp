// The folder sync against the fake HTTPS service in a process of its own: Sync now of a
// 100,000-file folder that has not changed since the last sync, against find over the same tree;
// the upload of a 1 GiB file (with the CPU time it takes, beside curl's) and of 1,000 files of
// 4 KiB (with their upload records), each against curl sending the same requests to the same service.
#include "bench/bench_support.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "service/api_request.h"
#include "support/home_state_test_access.h"
#include "sync/file_signature.h"
#include "fakeservice/fake_network_manager.h"
#include "sync/direct_connection_pool.h"
#include "sync/folder_scan.h"
#include "sync/manifest_store.h"
#include "sync/upload_transfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include <malloc.h>

namespace {

using namespace dovetrail;
using namespace dovetrail::bench;
using namespace std::chrono_literals;

// The time limits apply to the median of the ratios taken run by run, not to the ratio of the two
// medians. A ratio equal to its limit still passes, as the tests are strict.
constexpr double syncLimit = 1.6;
constexpr double largeUploadLimit = 1.6;
// In units of 1,048,576 bytes and compared with the worst run, not the median. A client that held
// the whole 1 GiB file in memory would add about 1,024 and miss it clearly.
constexpr double uploadMemoryLimitMb = 64;
constexpr double batchLimit = 1.5;
// Compared with the highest count of the measured runs.
constexpr int batchHandshakeLimit = 2;
constexpr qint64 largeFileBytes = qint64(1) << 30;
constexpr int batchFiles = 1000;
constexpr int batchFileBytes = 4096;

// Set when a figure misses its limit. It is only ever or-ed into, so a later figure that passes
// cannot clear it, and the remaining figures still run and print before run() turns it into exit
// code 1.
bool failed = false;

// For conditions without which a figure would mean nothing, such as a refused upload. Throwing
// ends the whole bench with exit code 2, whereas a missed limit sets failed and lets the bench go
// on.
void check(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The URL of one file's upload, as the client builds it.
QUrl uploadUrl(DesktopHomeState& home, const LocalFileEntry& entry)
{
    // Both ids are dereferenced without a test, so the home needs a member and a group with a sync
    // folder before this is called. curl gets its URLs from here too.
    return withQuery(testAccess(home).apiUri(QStringLiteral("/sync/files")),
                     {{QStringLiteral("member_id"), QString::number(*home.session().memberId)},
                      {QStringLiteral("folder_id"), QString::number(*home.group().syncFolderId)},
                      {QStringLiteral("relative_path"), entry.relPath},
                      {QStringLiteral("modified_at"), isoUtc(entry.lastModified)}});
}

LocalFileEntry onlyEntry(const QString& folder)
{
    FolderScanResult scan = scanFolderTree(folder);
    // Also keeps front() from being called on an empty list.
    check(scan.entries.size() == 1, "the upload folder should hold one file");
    return scan.entries.front();
}

// Builds a state in which nothing is left to upload, then times find and Sync now in turn over the
// same tree. Each run is checked to have sent no file and to have listed all of them, so a sync
// that did too much or too little stops the bench instead of giving a figure.
void syncNowFigure()
{
    const TreeShape shape{100, 1000, 1000};
    TempFolder tree("sync-100k");
    note("generating %d files ...", shape.fileCount() + shape.metaFiles);
    generateTree(tree.path(), shape);
    ServiceProcess service({.seededFiles = shape.fileCount()});
    BenchHome bench(&service, tree.path());
    DesktopHomeState& home = *bench.home;
    // The state after a sync of every file: the service lists them and the manifest has them.
    const std::vector<LocalFileEntry> entries = awaitTask(testAccess(home).scanFolder());
    awaitTask(testAccess(home).saveLocalSyncManifest(tree.path(), buildLocalSyncManifest(entries)));
    // As after choosing the group: the folder watched, every directory of it.
    awaitTask(testAccess(home).startAsyncFolderSync());
    // Directories may still be missing from the watch once the start has been awaited, so the
    // event loop runs until the count is reached: 100 directories and the folder itself, 101.
    // Otherwise the arming would fall into the first timed syncs.
    while (home.folderWatch().watchedDirectories() < std::size_t(shape.directories) + 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    note("Sync now against find ...");
    const QStringList find{QStringLiteral("find"), tree.path(), QStringLiteral("-type"), QStringLiteral("f"),
                           QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\\n")};
    std::vector<double> syncs, finds, ratios;
    // Run -1 is a warm-up: it does the same work and must pass the same checks, but its times are
    // dropped before they reach the lists.
    for (int run = -1; run < runs; ++run) {
        const double findTime = timeCommand(find);
        // The request count checked below then covers this run's sync alone.
        service.clearRequests();
        QElapsedTimer timer;
        timer.start();
        awaitTask(home.syncNow());
        const double syncTime = seconds(timer.nsecsElapsed());
        check(service.requestCount(QStringLiteral("PUT"), QStringLiteral("/sync/files")) == 0,
              "Sync now uploaded files of an unchanged folder");
        // Guards against a sync that is fast because it skipped the local scan or the service's
        // listing.
        check(home.folder().localFiles.size() == entries.size() && home.folder().remoteFiles.size() == entries.size(),
              "Sync now did not list every file");
        if (run < 0)
            continue;
        finds.push_back(findTime);
        syncs.push_back(syncTime);
        // Each sync is set against the find just before it, so a slow moment of the machine weighs
        // on both. A find of 0.100 s and a sync of 0.150 s give 1.5, inside the limit of 1.6.
        ratios.push_back(syncTime / findTime);
    }
    const double ratio = median(ratios);
    failed |= ratio > syncLimit;
    std::printf("Sync now, 100,000 unchanged files, service in its own process (median of %d): %.1f ms, %.2fx the "
                "baseline (limit %.1fx)\n",
                runs, median(syncs) * 1e3, ratio, syncLimit);
    std::printf("baseline, find -type f -printf '%%s %%T@ %%p\\n' over the same tree: %.1f ms\n", median(finds) * 1e3);
}

// Calls uploadFile directly, without the scan and manifest work of a Sync now, so that the
// client's transfer is compared with curl's alone. Both send the same file to the same URL.
void largeUploadFigure(ServiceProcess& service, BenchHome& bench)
{
    DesktopHomeState& home = *bench.home;
    TempFolder folder("upload-1g");
    writeLargeFile(folder.filePath(QStringLiteral("large-upload.bin")), largeFileBytes);
    const LocalFileEntry entry = onlyEntry(folder.path());
    const QUrl url = uploadUrl(home, entry);
    QStringList curl = QStringList{QStringLiteral("curl")} + service.curlOptions();
    // With -T curl sends the file as a PUT; -o discards the response body.
    curl << QStringLiteral("-T") << entry.fullPath() << QStringLiteral("-o") << QStringLiteral("/dev/null")
         << QString::fromLatin1(url.toEncoded());

    note("1 GiB uploads ...");
    std::vector<double> clients, curls, ratios, added, clientCpu, curlCpu;
    for (int run = 0; run < runs; ++run) {
        const CommandTimes curlTimes = runCommand(curl);
        curls.push_back(curlTimes.seconds);
        curlCpu.push_back(curlTimes.cpuSeconds);
        service.clearRequests();
        // Memory the process freed earlier and still holds would hide what the upload adds.
        malloc_trim(0);
        // The peak has to be reset before the upload, or an earlier run's higher peak would be
        // counted as this one's.
        resetPeakResident();
        const qint64 before = residentBytes();
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        const ApiResponse response = awaitTask(
            uploadFile(bench.network, url, testAccess(home).serviceClient().binaryHeaders, entry.fullPath(), 30s));
        clients.push_back(seconds(timer.nsecsElapsed()));
        clientCpu.push_back(processCpuSeconds() - cpuBefore);
        // Uses the peak, not what is resident at the end, so buffers already freed by then count
        // as well. A peak 41,943,040 bytes above the start gives 40 MB.
        added.push_back(double(peakResidentBytes() - before) / 1048576.0);
        service.clearRequests();
        check(response.succeeded(), "the service refused the upload");
        ratios.push_back(clients.back() / curls.back());
    }
    const double ratio = median(ratios);
    const double worstAdded = *std::max_element(added.begin(), added.end());
    failed |= ratio > largeUploadLimit || worstAdded > uploadMemoryLimitMb;
    std::printf("upload of a 1 GiB file (median of %d): %.2f s, %.2fx the baseline (limit %.1fx); memory added %.1f MB "
                "at most (limit %.0f)\n",
                runs, median(clients), ratio, largeUploadLimit, worstAdded, uploadMemoryLimitMb);
    std::printf("baseline, curl -T with --cacert tests/tls/test-ca.pem to the same endpoint: %.2f s\n", median(curls));
    // The call stands on the right of |=, which does not short-circuit, so the CPU figures are
    // printed even when failed is already set.
    failed |= !printCpuPerGiB(clientCpu, curlCpu, largeFileBytes);
}

// Times the client's uploadChangedFiles against one curl process given the same list of files, and
// counts the client's TLS handshakes to show that connections are reused.
void batchUploadFigure(ServiceProcess& service, BenchHome& bench)
{
    DesktopHomeState& home = *bench.home;
    TempFolder folder("upload-1000");
    const QByteArray bytes(batchFileBytes, 'b');
    for (int i = 0; i < batchFiles; ++i) {
        const QString relative = treeRelativePath(i, batchFiles);
        // Only the first file's directory is made, so all the paths have to share it: opening a
        // QFile does not create missing directories, and the check below would fail.
        if (i == 0)
            QDir().mkpath(folder.filePath(relative.section(QLatin1Char('/'), 0, 0)));
        QFile file(folder.filePath(relative));
        check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(), "cannot write an upload file");
    }
    // Has to come before syncContext() is called in the loop, so that the home already points at
    // the batch folder.
    testAccess(home).folder().localFolderPath = folder.path();
    // Scanned before the curl configuration is written into the same folder, which keeps that file
    // out of the uploads.
    const std::vector<LocalFileEntry> entries = scanFolderTree(folder.path()).entries;
    check(entries.size() == std::size_t(batchFiles), "the batch folder should hold 1,000 files");
    // Names every file as missing. Each run must upload all 1,000 again, although the runs before
    // left upload records behind.
    QSet<QString> missing;
    for (const LocalFileEntry& entry : entries)
        missing.insert(entry.relPath);

    // curl sends the same 1,000 requests in one run, over one connection.
    const QString config = folder.filePath(QStringLiteral("uploads.curlrc"));
    {
        // The block closes the file, and so flushes it, before curl reads it.
        QFile file(config);
        check(file.open(QIODevice::WriteOnly), "cannot write the curl configuration");
        for (const LocalFileEntry& entry : entries) {
            file.write("url = \"" + uploadUrl(home, entry).toEncoded() + "\"\n");
            file.write("upload-file = \"" + entry.fullPath().toUtf8() + "\"\n");
            // curl matches outputs to URLs one by one, so each URL needs its own; the response
            // bodies would otherwise go to standard output.
            file.write("output = \"/dev/null\"\n");
        }
    }
    const QStringList curl
        = QStringList{QStringLiteral("curl")} + service.curlOptions() + QStringList{QStringLiteral("-K"), config};

    int handshakes = 0;
    QObject::connect(bench.network, &QNetworkAccessManager::encrypted, bench.network, [&] { ++handshakes; });
    // Direct uploads report their handshakes through a signal of their own. With another type of
    // manager these would go uncounted and the limit would prove nothing, hence the exception.
    if (auto* routed = qobject_cast<test::FakeNetworkManager*>(bench.network))
        QObject::connect(routed, &test::FakeNetworkManager::directEncrypted, routed, [&] { ++handshakes; });
    else
        throw std::runtime_error("the bench's network manager does not route direct uploads");
    note("1,000 uploads of 4 KiB ...");
    std::vector<double> clients, curls, ratios;
    int worstHandshakes = 0;
    // Run -1 warms up both sides and is not recorded.
    for (int run = -1; run < runs; ++run) {
        const double curlTime = timeCommand(curl);
        // Counted at the service, so the baseline cannot come from a curl run that sent fewer
        // files.
        check(service.requestCount(QStringLiteral("PUT"), QStringLiteral("/sync/files")) == batchFiles,
              "curl did not upload every file");
        service.clearRequests();
        // Each run starts without a connection, as curl does.
        bench.network->clearConnectionCache();
        // The manager's cache does not cover this separate pool. If it stayed, a run could reuse
        // the last one's connections and count too few handshakes.
        delete DirectConnectionPool::of(bench.network);
        handshakes = 0;
        QElapsedTimer timer;
        timer.start();
        const int uploaded =
            awaitTask(testAccess(home).uploadChangedFiles(testAccess(home).syncContext(), entries, missing));
        const double clientTime = seconds(timer.nsecsElapsed());
        check(uploaded == batchFiles, "the client did not upload every file");
        // Makes sure that the time includes keeping the records: at least one for each file under
        // the sync folder's prefix.
        check(home.services()
                      .preferences->getStringsWithPrefix(prefKeys::uploadRecordPrefix(*home.group().syncFolderId))
                      .size() >= batchFiles,
              "the client did not keep every upload record");
        service.clearRequests();
        if (run < 0)
            continue;
        // Placed after the warm-up's continue, so that run's handshakes do not count.
        worstHandshakes = std::max(worstHandshakes, handshakes);
        curls.push_back(curlTime);
        clients.push_back(clientTime);
        ratios.push_back(clientTime / curlTime);
    }
    const double ratio = median(ratios);
    failed |= ratio > batchLimit || worstHandshakes > batchHandshakeLimit;
    std::printf("upload of 1,000 files of 4 KiB with their upload records (median of %d): %.1f ms, %.2fx the baseline "
                "(limit %.1fx); TLS handshakes %d at most (limit %d)\n",
                runs, median(clients) * 1e3, ratio, batchLimit, worstHandshakes, batchHandshakeLimit);
    std::printf("baseline, curl -K with the same 1,000 uploads over one connection: %.1f ms\n", median(curls) * 1e3);
}

// Without arguments every figure; otherwise the ones named: sync, large, batch.
int run(const QStringList& figures)
{
    // Names select figures but do not order them: "batch large" still runs large first. A name
    // that matches nothing selects nothing and raises no error.
    const auto wanted = [&](const char* name) { return figures.isEmpty() || figures.contains(QLatin1String(name)); };
    // Has a seeded service and a home of its own, both gone before the shared ones below are
    // started.
    if (wanted("sync"))
        syncNowFigure();
    ServiceProcess service({});
    TempFolder folder("upload-home");
    BenchHome bench(&service, folder.path());
    if (wanted("large"))
        largeUploadFigure(service, bench);
    if (wanted("batch"))
        batchUploadFigure(service, bench);
    return failed ? 1 : 0;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        // mid(1) drops the program's name, so a call without arguments gives the empty list that
        // selects every figure.
        return run(QCoreApplication::arguments().mid(1));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "transfer_bench: %s\n", error.what());
        return 2;
    }
}
