// The download of a 1 GiB file from the fake HTTPS service in a process of its own, through the
// controller's download of the server's files (the only file there), against curl -o fetching
// the same file from the same endpoint; and the memory the download adds to the client.
#include "bench/bench_support.h"
#include "service/api_request.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include <malloc.h>

namespace {

using namespace dovetrail;
using namespace dovetrail::bench;

constexpr double limit = 3;
constexpr double memoryLimitMb = 64;
constexpr qint64 fileBytes = qint64(1) << 30;

int run()
{
    ServiceProcess service({.seededFileBytes = fileBytes});
    TempFolder folder("download-1g");
    TempFolder curlFolder("download-curl");
    BenchHome bench(&service, folder.path());
    DesktopHomeState& home = *bench.home;
    const QString target = folder.filePath(QStringLiteral("large.bin"));
    const QString curlTarget = curlFolder.filePath(QStringLiteral("large.bin"));
    const QUrl url = withQuery(home.apiUri(QStringLiteral("/sync/files/%1/download").arg(service.seededFileId)),
                               {{QStringLiteral("member_id"), QString::number(service.memberId)}});
    const QStringList curl = QStringList{QStringLiteral("curl")} + service.curlOptions()
                             + QStringList{QStringLiteral("-o"), curlTarget, QString::fromLatin1(url.toEncoded())};

    note("1 GiB downloads ...");
    std::vector<double> clients, curls, ratios, added;
    for (int run = 0; run < runs; ++run) {
        curls.push_back(timeCommand(curl));
        if (QFileInfo(curlTarget).size() != fileBytes)
            throw std::runtime_error("curl did not fetch the whole file");
        QFile::remove(curlTarget);
        // Memory the process freed earlier and still holds would hide what the download adds.
        malloc_trim(0);
        resetPeakResident();
        const qint64 before = residentBytes();
        QElapsedTimer timer;
        timer.start();
        awaitTask(home.downloadRemoteFilesToLocal());
        clients.push_back(seconds(timer.nsecsElapsed()));
        added.push_back(double(peakResidentBytes() - before) / 1048576.0);
        if (QFileInfo(target).size() != fileBytes)
            throw std::runtime_error("the client did not fetch the whole file: "
                                     + home.activityLog.first().toStdString());
        QFile::remove(target);
        service.clearRequests();
        ratios.push_back(clients.back() / curls.back());
    }
    const double ratio = median(ratios);
    const double worstAdded = *std::max_element(added.begin(), added.end());
    std::printf("download of a 1 GiB file, the folder's one server file (median of %d): %.2f s, %.2fx the baseline "
                "(limit %.0fx); memory added %.1f MB at most (limit %.0f)\n",
                runs, median(clients), ratio, limit, worstAdded, memoryLimitMb);
    std::printf("baseline, curl -o with --cacert tests/tls/test-ca.pem from the same endpoint: %.2f s\n",
                median(curls));
    return ratio <= limit && worstAdded <= memoryLimitMb ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "download_bench: %s\n", error.what());
        return 2;
    }
}
