// What the progress of long operations costs: each figure runs the same operation through the
// controller with progress reporting on and off, alternating the two, against the fake HTTPS
// service in a process of its own. Sync now uploading 1,000 files of 4 KiB and one of 1 GiB, and
// the download of a 1 GiB file. Limit: 5 % over the same run without it.
#include "bench/bench_support.h"
#include "core/app_strings.h"
#include "sync/manifest_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>

#include <unistd.h>

namespace {

using namespace dovetrail;
using namespace dovetrail::bench;

constexpr double limitPercent = 5;
constexpr qint64 largeBytes = qint64(1) << 30;
// Runs of about a second vary by a few per cent from one to the next: enough pairs that the
// median of their ratios stays well inside the limit's 5 %.
constexpr int pairs = 3 * runs;

bool failed = false;

// The operation's seconds with a fresh controller that reports progress or not; prepare puts
// the folder into the operation's starting state first.
double timeOperation(const ServiceProcess& service, const QString& folder, bool reportsProgress,
                     const std::function<void()>& prepare,
                     const std::function<QCoro::Task<>(DesktopHomeState&)>& operation)
{
    prepare();
    // What the run before left to write back would otherwise land in this run's flushes.
    ::sync();
    BenchHome bench(&service, folder, reportsProgress);
    QElapsedTimer timer;
    timer.start();
    awaitTask(operation(*bench.home));
    const double elapsed = seconds(timer.nsecsElapsed());
    const QString last = test::activityLines(*bench.home).value(0);
    // Every completion line holds the product's word for done.
    if (!last.contains(AppStrings(QStringLiteral("ko")).operationFinished()))
        throw std::runtime_error("the operation did not complete: " + last.toStdString());
    return elapsed;
}

// Alternates which of the pair runs first, so that a warm cache or a growing service favours
// neither. The figure is the median of each pair's ratio: the two runs of a pair share the
// machine's moment (the load beside, the disk's state), so what changes between pairs drops out.
void figure(const char* what, ServiceProcess& service, const QString& folder, const std::function<void()>& prepare,
            const std::function<QCoro::Task<>(DesktopHomeState&)>& operation)
{
    note("%s ...", what);
    std::vector<double> with, without, ratios;
    for (int run = 0; run < pairs; ++run) {
        for (const bool reports : {run % 2 == 0, run % 2 != 0})
            (reports ? with : without).push_back(timeOperation(service, folder, reports, prepare, operation));
        ratios.push_back(with.back() / without.back());
        service.clearRequests();
    }
    const double extra = (median(ratios) - 1) * 100;
    failed |= extra > limitPercent;
    std::printf("progress reporting, %s (median of %d pairs): %.3f s with, %.3f s without, %+.1f %% (limit %.0f %%)\n",
                what, pairs, median(with), median(without), extra, limitPercent);
}

void uploads(ServiceProcess& service)
{
    // Sync now uploads every file again: each run starts without a manifest or upload records.
    TempFolder batch("progress-batch");
    for (int index = 0; index < 1000; ++index) {
        QFile file(batch.filePath(QStringLiteral("f%1.bin").arg(index)));
        if (!file.open(QIODevice::WriteOnly) || file.write(treeFileBytes(index, 4096)) != 4096)
            throw std::runtime_error("cannot write the batch folder");
    }
    const auto withoutManifest = [&batch] { QFile::remove(ManifestStore::localSyncManifestFile(batch.path())); };
    const auto syncNow = [](DesktopHomeState& home) { return home.syncNow(); };
    figure("Sync now uploading 1,000 files of 4 KiB", service, batch.path(), withoutManifest, syncNow);

    TempFolder large("progress-large");
    note("writing 1 GiB ...");
    writeLargeFile(large.filePath(QStringLiteral("upload.bin")), largeBytes);
    const auto onlyTheUpload = [&large] { QFile::remove(ManifestStore::localSyncManifestFile(large.path())); };
    figure("Sync now uploading a 1 GiB file", service, large.path(), onlyTheUpload, syncNow);
}

int run()
{
    {
        ServiceProcess service({});
        uploads(service);
    }
    ServiceProcess service({.seededFileBytes = largeBytes});
    TempFolder downloads("progress-download");
    const auto emptyFolder = [&downloads] { downloads.clear(); };
    const auto download = [](DesktopHomeState& home) { return home.downloadRemoteFilesToLocal(); };
    figure("download of a 1 GiB file", service, downloads.path(), emptyFolder, download);
    return failed ? 1 : 0;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "progress_bench: %s\n", error.what());
        return 2;
    }
}
