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

namespace {

using namespace dovetrail;
using namespace dovetrail::bench;

constexpr double limitPercent = 5;
constexpr qint64 largeBytes = qint64(1) << 30;

bool failed = false;

// The operation's seconds with a fresh controller that reports progress or not; prepare puts
// the folder into the operation's starting state first.
double timeOperation(const ServiceProcess& service, const QString& folder, bool reportsProgress,
                     const std::function<void()>& prepare,
                     const std::function<QCoro::Task<>(DesktopHomeState&)>& operation)
{
    prepare();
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
// neither, and compares the medians, so that one slow run does not decide the figure.
void figure(const char* what, int count, ServiceProcess& service, const QString& folder,
            const std::function<void()>& prepare, const std::function<QCoro::Task<>(DesktopHomeState&)>& operation)
{
    note("%s ...", what);
    std::vector<double> with, without;
    for (int run = 0; run < count; ++run) {
        for (const bool reports : {run % 2 == 0, run % 2 != 0})
            (reports ? with : without).push_back(timeOperation(service, folder, reports, prepare, operation));
        service.clearRequests();
    }
    const double extra = (median(with) / median(without) - 1) * 100;
    failed |= extra > limitPercent;
    std::printf("progress reporting, %s (median of %d): %.3f s with, %.3f s without, %+.1f %% (limit %.0f %%)\n",
                what, count, median(with), median(without), extra, limitPercent);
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
    // Under a second each: more runs, so that the machine's noise stays well under the limit.
    figure("Sync now uploading 1,000 files of 4 KiB", 3 * runs, service, batch.path(), withoutManifest, syncNow);

    TempFolder large("progress-large");
    note("writing 1 GiB ...");
    writeLargeFile(large.filePath(QStringLiteral("upload.bin")), largeBytes);
    const auto onlyTheUpload = [&large] { QFile::remove(ManifestStore::localSyncManifestFile(large.path())); };
    figure("Sync now uploading a 1 GiB file", runs, service, large.path(), onlyTheUpload, syncNow);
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
    figure("download of a 1 GiB file", runs, service, downloads.path(), emptyFolder, download);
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
