// The fake HTTPS service of the tests as a process of its own, for the network benchmarks: the
// client's memory is then measured without the service's. It seeds a member, a group with a sync
// folder and, when asked, files; prints "name value" lines (port, api_key, token, member, group,
// folder, file, first_tree_file) and "ready"; then answers one-line commands on standard input until it closes:
//   clear                  forget the logged requests (and the bodies they hold)
//   count METHOD PATH      how many such requests were logged; a "*" segment of PATH stands for
//                          any one segment (GET /sync/files/*/download: the file downloads)
//   files                  how many files the service holds
#include "bench/bench_support.h"
#include "fakeservice/fake_service.h"
#include "sync/path_rules.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <malloc.h>

namespace {

using namespace dovetrail;

struct Arguments {
    int files = 0;
    int fileSize = 0;
    qint64 fileBytes = 0;
    int requestsPerConnection = 1;
};

Arguments parse(int argc, char** argv)
{
    Arguments arguments;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--files")
            arguments.files = std::stoi(argv[i + 1]);
        else if (name == "--file-size")
            arguments.fileSize = std::stoi(argv[i + 1]);
        else if (name == "--file-bytes")
            arguments.fileBytes = std::stoll(argv[i + 1]);
        else if (name == "--requests-per-connection")
            arguments.requestsPerConnection = std::stoi(argv[i + 1]);
    }
    return arguments;
}

QByteArray patternBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i + 8 <= size; i += 8)
        std::memcpy(bytes.data() + i, &i, 8);
    return bytes;
}

bool pathMatches(const QString& pattern, const QString& path)
{
    const QStringList wanted = pattern.split(QLatin1Char('/'));
    const QStringList segments = path.split(QLatin1Char('/'));
    if (wanted.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted[i] != QLatin1String("*") && wanted[i] != segments[i])
            return false;
    }
    return true;
}

std::size_t requestCount(const test::FakeService& service, const QString& method, const QString& pattern)
{
    if (!pattern.contains(QLatin1Char('*')))
        return service.requests(method, pattern).size();
    std::size_t count = 0;
    for (const test::RecordedRequest& request : service.requests(method, std::nullopt))
        count += pathMatches(pattern, request.path) ? 1 : 0;
    return count;
}

}

int main(int argc, char** argv)
{
    // The service's own costs are not measured, but they add to every transfer, the client's and
    // curl's alike. Bodies of 1 GiB are read into memory: kept in one heap that is never given
    // back, their pages are faulted in once rather than for every upload (on a virtual machine
    // a page fault can cost tens of microseconds).
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    QCoreApplication app(argc, argv);
    const Arguments arguments = parse(argc, argv);
    test::FakeService service(test::FakeService::Certificate::Trusted, arguments.requestsPerConnection);
    const qint64 member = service.addMember(QStringLiteral("bench"), QStringLiteral("bench-password"));
    const qint64 group = service.addGroup(QStringLiteral("Bench"), {{member, QStringLiteral("owner")}});
    const qint64 folder = 50;
    qint64 fileId = 0;
    qint64 firstTreeFileId = 0;
    service.edit([&](test::FakeModel& model) {
        model.groups.front().syncFolderId = folder;
        model.files.reserve(size_t(arguments.files) + 1);
        firstTreeFileId = model.nextId;
        for (int i = 0; i < arguments.files; ++i)
            model.files.push_back({model.nextId++, folder, serviceRelativePath(bench::treeRelativePath(i)), member,
                                   arguments.fileSize > 0 ? bench::treeFileBytes(i, arguments.fileSize) : QByteArray(),
                                   {}});
        if (arguments.fileBytes > 0) {
            fileId = model.nextId++;
            model.files.push_back({fileId, folder, QStringLiteral("large.bin"), member,
                                   patternBytes(arguments.fileBytes), QStringLiteral("2026-01-01T00:00:00.000Z")});
        }
    });
    const test::FakeModel model = service.model();
    std::printf("port %d\napi_key %s\ntoken %s\nmember %lld\ngroup %lld\nfolder %lld\nfile %lld\nfirst_tree_file "
                "%lld\nready\n",
                service.port(), qPrintable(model.apiKey), qPrintable(model.members.front().token), member, group,
                folder, fileId, firstTreeFileId);
    std::fflush(stdout);

    char line[1024];
    while (std::fgets(line, sizeof line, stdin)) {
        const QStringList words = QString::fromUtf8(line).simplified().split(QLatin1Char(' '));
        if (words.first() == QLatin1String("clear")) {
            service.clearRequests();
            std::printf("ok\n");
        } else if (words.first() == QLatin1String("count") && words.size() == 3) {
            std::printf("%zu\n", requestCount(service, words[1], words[2]));
        } else if (words.first() == QLatin1String("files")) {
            std::printf("%zu\n", service.model().files.size());
        } else {
            std::printf("unknown command\n");
        }
        std::fflush(stdout);
    }
    return 0;
}
