// The idle cost of the folder watch on a tree of 100 directories x 1,000 files that does not
// change: the process's CPU time (all threads) over five periods of the periodic rescan, at the
// product's interval, as a share of one core.
#include "bench/bench_support.h"
#include "support/home_state_test_access.h"
#include "sync/folder_scan.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <stdexcept>

#include <sys/resource.h>

namespace {

using namespace dovetrail;
using namespace dovetrail::bench;

// A share equal to the limit already fails here, as the final test asks for less.
constexpr double limitPercent = 2;
constexpr int periods = 5;

// Adds user and system time. For example, 3.25 s of user and 1.5 s of system time add up as 4
// whole seconds and 750,000 microseconds, 4.75 s.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits in an event loop instead of sleeping, so that the timers and events of this thread go on
// being handled meanwhile.
void idleFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

int run()
{
    const TreeShape shape{100, 1000, 1000};
    TempFolder tree("watch-100k");
    note("generating %d files ...", shape.fileCount() + shape.metaFiles);
    generateTree(tree.path(), shape);
    BenchHome bench(nullptr, tree.path());
    DesktopHomeState& home = *bench.home;
    awaitTask(testAccess(home).scanFolder());
    // The text for a scan that found every file without failures. A rescan with any other outcome
    // does not match, so it is missing from the count and the bench stops.
    const QString scanLine = scanOutcomeLines(std::size_t(shape.fileCount()), {}).first();
    const auto rescans = [&] {
        int count = 0;
        for (const QString& line : test::activityLines(home))
            count += line.endsWith(scanLine) ? 1 : 0;
        return count;
    };
    // Taken before the sync starts, so a matching scan outside the measured window would also
    // count and break the exact comparison below.
    const int scansBefore = rescans();

    const auto period = home.services().folderWatch.periodic;
    note("watching for %lld s ...", (long long)(std::chrono::duration_cast<std::chrono::seconds>(period).count()
                                                * (periods + 1)));
    awaitTask(testAccess(home).startAsyncFolderSync());
    // The window starts just before the first periodic rescan and holds exactly five of them.
    idleFor(period - std::chrono::seconds(1));
    const double cpuBefore = processCpuSeconds();
    // If the period were 60 s, the window would run from 59 s to 359 s after the start and hold
    // the rescans at 60, 120, 180, 240 and 300 s, leaving the last one time to finish.
    idleFor(period * periods);
    const double cpu = processCpuSeconds() - cpuBefore;
    const int periodicScans = rescans() - scansBefore;
    if (periodicScans != periods)
        throw std::runtime_error("expected " + std::to_string(periods) + " periodic rescans, saw "
                                 + std::to_string(periodicScans));

    // Over a window of 300 s, 1.5 s of CPU time would be 0.5 % of one core, or 0.3 s a minute.
    const double windowSeconds = std::chrono::duration<double>(period * periods).count();
    const double percent = cpu / windowSeconds * 100;
    std::printf("idle folder watch on 100,000 unchanged files, periodic rescan every %lld s (%d periods): CPU %.2f s a "
                "minute, %.2f %% of one core (limit %.0f %%)\n",
                (long long)std::chrono::duration_cast<std::chrono::seconds>(period).count(), periods,
                cpu / windowSeconds * 60, percent, limitPercent);
    return percent < limitPercent ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "watch_bench: %s\n", error.what());
        return 2;
    }
}
