// The folder scan on a tree of 100 directories x 1,000 files plus 1,000 files in the metadata
// directory: the entries with their signatures, sorted newest first, against find printing
// each file's size, time and path; a tree ten times as large against the first; the memory the
// scanned entries add; the longest gap of the UI event loop while the controller scans; and the
// time the folder watch takes to watch every directory of the larger tree.
#include "bench/bench_support.h"
#include "support/home_state_test_access.h"
#include "sync/file_signature.h"
#include "sync/folder_scan.h"
#include "sync/folder_watch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>

#include <malloc.h>

namespace {

using namespace dovetrail;
using namespace dovetrail::bench;

constexpr double scanLimit = 1.5;
constexpr double linearLimit = 10.5;
constexpr double bytesPerEntryLimit = 160;
constexpr double gapLimitMs = 50;

const TreeShape smallTree{100, 1000, 1000};
const TreeShape largeTree{1000, 1000, 1000};

// Seconds for the scan and the signatures of its entries; the entries are kept, as the
// controller keeps them, and freed outside the measured time.
double productScan(const QString& folder, std::size_t expected)
{
    QElapsedTimer timer;
    timer.start();
    FolderScanResult result = scanFolderTree(folder);
    std::vector<QString> signatures;
    signatures.reserve(result.entries.size());
    for (const LocalFileEntry& entry : result.entries)
        signatures.push_back(localFileSignature(entry));
    const double elapsed = seconds(timer.nsecsElapsed());
    if (result.entries.size() != expected || !result.failures.isEmpty())
        throw std::runtime_error("the scan found " + std::to_string(result.entries.size()) + " files");
    return elapsed;
}

double findBaseline(const QString& folder)
{
    return timeCommand({QStringLiteral("find"), folder, QStringLiteral("-type"), QStringLiteral("f"),
                        QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\\n")});
}

// The longest time in milliseconds between two turns of the event loop (a 1 ms timer) while
// work runs it.
double longestGapMs(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    last = clock.nsecsElapsed();
    work();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

int run()
{
    TempFolder small("scan-100k");
    TempFolder large("scan-1m");
    TempFolder tiny("scan-tiny");
    note("generating %d files ...", smallTree.fileCount() + smallTree.metaFiles);
    note("  %.1f s", generateTree(small.path(), smallTree));
    generateTree(tiny.path(), {2, 10, 0});

    // The memory first, in a process that has not scanned a large tree yet; the tiny scan starts
    // the worker pool and its allocator arena.
    BenchHome bench(nullptr, tiny.path());
    DesktopHomeState& home = *bench.home;
    awaitTask(testAccess(home).scanFolder());
    testAccess(home).folder().localFolderPath = small.path();
    const qint64 before = residentBytes();
    awaitTask(testAccess(home).scanFolder());
    const double bytesPerEntry = double(residentBytes() - before) / double(home.folder().localFiles.size());

    std::vector<double> gaps;
    for (int run = 0; run < runs; ++run) {
        gaps.push_back(longestGapMs([&] {
            // What the caller does with the entries afterwards (here: let them go) is not the scan's.
            const std::vector<LocalFileEntry> entries = awaitTask(testAccess(home).scanFolder());
        }));
    }

    note("scan against find ...");
    const auto expected = std::size_t(smallTree.fileCount());
    findBaseline(small.path());
    productScan(small.path(), expected);
    std::vector<double> finds, scans, scanRatios;
    for (int run = 0; run < runs; ++run) {
        finds.push_back(findBaseline(small.path()));
        scans.push_back(productScan(small.path(), expected));
        scanRatios.push_back(scans.back() / finds.back());
    }

    note("generating %d files ...", largeTree.fileCount() + largeTree.metaFiles);
    note("  %.1f s", generateTree(large.path(), largeTree));
    note("1,000,000 files against 100,000 ...");
    const auto expectedLarge = std::size_t(largeTree.fileCount());
    productScan(large.path(), expectedLarge);
    // Each scan starts from a heap given back to the system: otherwise the smaller scan reuses the
    // pages the previous one freed while the larger one has to fault in hundreds of megabytes
    // afresh, and on this kind of virtual machine a page fault costs tens of microseconds.
    std::vector<double> smallScans, largeScans, linearRatios;
    for (int run = 0; run < runs; ++run) {
        malloc_trim(0);
        smallScans.push_back(productScan(small.path(), expected));
        malloc_trim(0);
        largeScans.push_back(productScan(large.path(), expectedLarge));
        linearRatios.push_back(largeScans.back() / smallScans.back());
    }

    const double scanRatio = median(scanRatios);
    const double linearRatio = median(linearRatios);
    const double gap = *std::max_element(gaps.begin(), gaps.end());
    std::printf("scan, 100,000 files with signatures, newest first (median of %d): %.1f ms, %.2fx the baseline "
                "(limit %.1fx)\n",
                runs, median(scans) * 1e3, scanRatio, scanLimit);
    std::printf("baseline, find -type f -printf '%%s %%T@ %%p\\n' over the same tree (101,000 files): %.1f ms\n",
                median(finds) * 1e3);
    std::printf("scan, 1,000,000 files, each scan from a trimmed heap (median of %d): %.1f ms, %.2fx the 100,000-file "
                "scan of %.1f ms (limit %.1fx)\n",
                runs, median(largeScans) * 1e3, linearRatio, median(smallScans) * 1e3, linearLimit);
    std::printf("memory added by 100,000 scanned entries: %.0f bytes an entry (limit %.0f)\n", bytesPerEntry,
                bytesPerEntryLimit);
    std::printf("longest UI event-loop gap while the controller scans 100,000 files (worst of %d): %.1f ms, "
                "median %.1f ms (limit %.0f)\n",
                runs, gap, median(gaps), gapLimitMs);
    // The figures above stand even when the watch below never arms.
    std::fflush(stdout);
    note("arming the folder watch on the 1,000-directory tree ...");
    // The folder and its 1,000 directories: the metadata directory is not watched.
    const std::size_t directories = std::size_t(largeTree.directories) + 1;
    std::vector<double> armings, armingGaps;
    for (int run = 0; run < runs; ++run) {
        NativeFolderWatch watch(FolderWatchSettings().directoryLimit);
        QElapsedTimer timer;
        armingGaps.push_back(longestGapMs([&] {
            timer.start();
            if (!watch.arm(large.path()))
                throw std::runtime_error("cannot watch " + large.path().toStdString());
            while (watch.watchedDirectories() < directories)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            armings.push_back(seconds(timer.nsecsElapsed()));
        }));
    }

    const double armingGap = *std::max_element(armingGaps.begin(), armingGaps.end());
    std::printf("folder watch armed on the 1,000-directory tree (1,001,000 files), %zu directories watched (median of "
                "%d): %.1f ms on a worker; longest UI event-loop gap meanwhile (worst) %.1f ms (limit %.0f)\n",
                directories, runs, median(armings) * 1e3, armingGap, gapLimitMs);
    const bool within = scanRatio <= scanLimit && linearRatio <= linearLimit && bytesPerEntry <= bytesPerEntryLimit
                        && gap <= gapLimitMs && armingGap <= gapLimitMs;
    return within ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scan_bench: %s\n", error.what());
        return 2;
    }
}
