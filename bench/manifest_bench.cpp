// The sync manifest of 100,000 entries saved (temporary file, flush, rename) and loaded again
// through the controller, against an nlohmann::json tree of the same content dumped, written and
// read through the same file helpers, and parsed.
#include "bench/bench_support.h"
#include "core/worker.h"
#include "support/home_state_test_access.h"
#include "sync/file_signature.h"
#include "sync/file_system.h"
#include "sync/path_rules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <stdexcept>

#include <sys/resource.h>

namespace {

using namespace dovetrail;
using namespace dovetrail::bench;

constexpr int entryCount = 100000;
constexpr double limit = 1.0;

LocalSyncManifest sampleManifest(const QString& folder)
{
    LocalSyncManifest manifest;
    manifest.reserve(entryCount);
    const FileTime base = std::chrono::sys_days(std::chrono::year(2026) / 1 / 1);
    const QString prefix = folder + QLatin1Char('/');
    for (int i = 0; i < entryCount; ++i) {
        const QString relPath = serviceRelativePath(treeRelativePath(i));
        const LocalFileEntry entry{relPath, i % 200, base + std::chrono::microseconds((i * 2654435761LL) % 86400000000LL),
                                   prefix};
        manifest.set(relPath, localFileSignature(entry));
    }
    return manifest;
}

nlohmann::json sameTree(const LocalSyncManifest& manifest)
{
    nlohmann::json tree;
    tree["version"] = 1;
    tree["updated_at"] = "2026-03-01T09:05:00.000Z";
    nlohmann::json& files = tree["files"] = nlohmann::json::object();
    for (const auto& [path, signature] : manifest.entries())
        files[path.toStdString()] = signature.toStdString();
    return tree;
}

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// One measured run: its time, and its page faults (on a virtual machine a fault can cost tens of
// microseconds, so they explain much of a difference).
struct Run {
    double seconds;
    long faults;
};

Run productSaveAndLoad(DesktopHomeState& home, const LocalSyncManifest& manifest)
{
    LocalSyncManifest copy = manifest;
    const long faults = pageFaults();
    QElapsedTimer timer;
    timer.start();
    awaitTask(testAccess(home).saveLocalSyncManifest(*home.folder().localFolderPath, std::move(copy)));
    const LocalSyncManifest loaded = awaitTask(testAccess(home).loadLocalSyncManifest(*home.folder().localFolderPath));
    const Run run{seconds(timer.nsecsElapsed()), pageFaults() - faults};
    if (!(loaded == manifest))
        throw std::runtime_error("the loaded manifest differs from the saved one");
    return run;
}

// Runs on the same worker pool as the product's save and load, so both meet the same thread and
// allocator conditions: a pool thread's heap gives freed memory back to the system far sooner
// than the main thread's, which the baseline would otherwise be spared.
Run baselineDumpAndParse(const QString& file, const nlohmann::json& tree)
{
    const long faults = pageFaults();
    QElapsedTimer timer;
    timer.start();
    const std::size_t files = awaitTask([&file, &tree]() -> QCoro::Task<std::size_t> {
        co_return co_await onWorker([&file, &tree] {
            const std::string text = tree.dump(2);
            writeFileAtomically(file, QByteArray::fromRawData(text.data(), qsizetype(text.size())));
            const QByteArray read = readFileIfPresent(file).value();
            const nlohmann::json parsed = nlohmann::json::parse(read.constBegin(), read.constEnd());
            return parsed["files"].size();
        });
    }());
    const Run run{seconds(timer.nsecsElapsed()), pageFaults() - faults};
    if (files != std::size_t(entryCount))
        throw std::runtime_error("the parsed tree has the wrong number of files");
    return run;
}

int run()
{
    TempFolder folder("manifest");
    BenchHome bench(nullptr, folder.path());
    const LocalSyncManifest manifest = sampleManifest(folder.path());
    const nlohmann::json tree = sameTree(manifest);
    const QString baselineFile = folder.filePath(QStringLiteral("baseline.json"));

    productSaveAndLoad(*bench.home, manifest);
    baselineDumpAndParse(baselineFile, tree);
    std::vector<double> products, baselines, ratios, productFaults, baselineFaults;
    for (int run = 0; run < runs; ++run) {
        const Run baseline = baselineDumpAndParse(baselineFile, tree);
        const Run product = productSaveAndLoad(*bench.home, manifest);
        baselines.push_back(baseline.seconds);
        baselineFaults.push_back(double(baseline.faults));
        products.push_back(product.seconds);
        productFaults.push_back(double(product.faults));
        ratios.push_back(product.seconds / baseline.seconds);
    }
    const double ratio = median(ratios);
    const qint64 bytes = QFileInfo(folder.filePath(QStringLiteral(".dovetrail/manifest.json"))).size();
    std::printf("manifest, %d entries (%.1f MB), save (temporary file + rename) + load (median of %d): %.1f ms, "
                "%.2fx the baseline (limit %.1fx); %.0f page faults a run\n",
                entryCount, double(bytes) / 1e6, runs, median(products) * 1e3, ratio, limit, median(productFaults));
    std::printf("baseline, nlohmann::json tree of the same content: dump + the same write and read + parse: %.1f ms; "
                "%.0f page faults a run\n",
                median(baselines) * 1e3, median(baselineFaults));
    return ratio <= limit ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "manifest_bench: %s\n", error.what());
        return 2;
    }
}
