#pragma once

#include "home/desktop_home_state.h"
#include "support/test_home.h"

#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QNetworkAccessManager;

// What the benchmark programs share: generated trees, medians, memory readings, timed commands
// and the fake service in a process of its own.
namespace dovetrail::bench {

constexpr int runs = 5;

// directories x filesPerDirectory files of 0 to 199 bytes (sparse) with scattered modification times,
// plus metaFiles files in the folder's metadata directory.
struct TreeShape {
    int directories = 100;
    int filesPerDirectory = 1000;
    int metaFiles = 1000;

    int fileCount() const { return directories * filesPerDirectory; }
};

// The relative path (with "/") of the index-th file of a tree with this many files a directory;
// the fake service process seeds its files under the same names.
QString treeRelativePath(int index, int filesPerDirectory = 1000);
// The content of the index-th seeded file of this size: every 8 bytes name the file and the
// offset, so a file stored under another file's name, or cut short, does not pass for right.
QByteArray treeFileBytes(int index, int size);

// A folder in the temporary directory, removed with everything in it on destruction.
class TempFolder {
public:
    explicit TempFolder(const char* purpose);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const QString& path() const { return path_; }
    QString filePath(const QString& relative) const { return path_ + QLatin1Char('/') + relative; }
    // Removes everything in the folder; the folder stays.
    void clear() const;

private:
    QString path_;
};

// Generates the tree into the folder; the seconds it took.
double generateTree(const QString& folder, const TreeShape& shape);
// Writes a file of this many bytes (not all the same byte) and flushes it to the page cache.
void writeLargeFile(const QString& path, qint64 bytes);

double median(std::vector<double> values);
double seconds(qint64 nanoseconds);

// The process's resident memory now and its peak since the last reset, in bytes (Linux).
qint64 residentBytes();
qint64 peakResidentBytes();
void resetPeakResident();

// CPU time (user + system) the whole process has used so far, every thread counted: a transfer
// of the client's runs on the event loop's thread, Qt's network thread and the worker pool, so
// one thread's figure would miss most of it. The service, a process of its own, is not in it.
double processCpuSeconds();

struct CommandTimes {
    double seconds = 0;
    double cpuSeconds = 0;  // user + system of the program alone
};

// Runs a program (searched in PATH) with standard output to /dev/null; the time it took and the
// CPU time it used. Throws std::runtime_error when it cannot be started or does not exit with 0.
CommandTimes runCommand(const QStringList& arguments);
// For the figures that compare wall time only.
double timeCommand(const QStringList& arguments);

// The most CPU time a GiB may cost the client, as a multiple of what it costs curl.
constexpr double cpuPerGiBLimit = 2;

// The line that sets the client's CPU time beside curl's for the same transfers (one value a
// run each), per GiB moved; whether the client kept within cpuPerGiBLimit.
bool printCpuPerGiB(const std::vector<double>& clientCpuSeconds, const std::vector<double>& curlCpuSeconds,
                    qint64 bytesPerRun);

// The test CA file, for curl's --cacert.
QString testCaFile();

// The fake HTTPS service (tests/support) in a process of its own (fake_service_process, beside
// this program), so that the client's memory is measured alone. Stopped on destruction.
class ServiceProcess {
public:
    struct Options {
        int seededFiles = 0;          // tree files (treeRelativePath) already in the sync folder
        int seededFileSize = 0;       // each with treeFileBytes of this size (empty when 0)
        qint64 seededFileBytes = 0;   // one more file, "large.bin", of this size (none when 0)
        int requestsPerConnection = 1000000;
    };

    explicit ServiceProcess(const Options& options);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // One line sent to the service process, its one-line answer.
    QString command(const QString& line);
    // Forgets the requests logged so far (the service logs bodies, up to 1 GiB each).
    void clearRequests() { command(QStringLiteral("clear")); }
    int requestCount(const QString& method, const QString& path);

    QString baseUrl() const;  // https://<test host>:<port>
    // curl options that reach the service as the client does: the test CA, the test host name
    // resolved to 127.0.0.1, and the headers of a signed-in member's upload.
    QStringList curlOptions() const;

    int port = 0;
    QString apiKey;
    QString token;
    qint64 memberId = 0;
    qint64 groupId = 0;
    qint64 folderId = 0;
    qint64 seededFileId = 0;       // "large.bin"
    qint64 firstTreeFileId = 0;    // the tree files have the ids from here on, in their order

private:
    int pid_ = -1;
    std::FILE* toService_ = nullptr;
    std::FILE* fromService_ = nullptr;
};

// A network manager that trusts only the test CA and routes the test host name to 127.0.0.1.
QNetworkAccessManager* serviceNetworkManager(const ServiceProcess& service, QObject* parent);

// A controller with its own preference store, signed in to the service process as its member
// with the group and sync folder selected, and this local folder.
struct BenchHome {
    BenchHome(const ServiceProcess* service, const QString& folder, bool reportsProgress = true);

    QTemporaryDir storeDir;
    test::RecordingView view;
    QNetworkAccessManager* network = nullptr;
    std::unique_ptr<DesktopHomeState> home;
};

namespace detail {

template <typename T>
QCoro::Task<> finish(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error, bool* done,
                     QEventLoop* loop)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<> finish(QCoro::Task<> task, std::exception_ptr* error, bool* done, QEventLoop* loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

}

// Runs the task on an event loop that sleeps until something happens, as the program's own loop
// does, and returns its value or rethrows its error. (The tests' runTask polls the loop without
// sleeping, which takes a core away from the work being measured.)
template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::finish(std::move(task), &error, &done, &loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto runner = detail::finish(std::move(task), &result, &error, &done, &loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// Prints one line and flushes, so progress shows while a long benchmark runs.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));

}
