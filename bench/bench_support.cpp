/*
 * Supplies benchmark programs with file trees, readings of time, memory and CPU, spawned commands
 * and a fake service to talk to. ServiceProcess starts the service, reads its port, credentials
 * and ids from a pipe, and afterwards exchanges one command line for one answer line. BenchHome,
 * the network manager and the curl options draw on those fields, so the service has to be ready
 * before them. Temporary folders are entered in a process-wide table, from which a signal handler
 * removes them on an interrupt. The memory readings and the search for the service program rely on
 * Linux's /proc.
 */
#include "bench/bench_support.h"

#include "core/credential_protector.h"
#include "core/preference_store.h"
#include "fakeservice/fake_network_manager.h"
#include "support/home_state_test_access.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dovetrail::bench {

namespace {

// Takes its reason from errno, so it has to be called straight after the failing call, or with
// errno set by hand as runCommand does.
[[noreturn]] void failWith(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The argv of a spawned program: pointers into the strings, which must outlive it, and a null.
std::vector<char*> argumentVector(std::vector<std::string>& arguments)
{
    // Holds pointers into the strings' own buffers: changing a string or growing the vector
    // afterwards would leave them dangling.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// The index's modification time: a day of seconds scattered over the files, so that sorting
// by time has real work, with microseconds.
timespec scatteredTime(int index)
{
    const long long base = 1767225600;  // 2026-01-01
    // Milliseconds into the day. Index 1 gives 2654435761 % 86400000 = 62435761, so 62435 s after
    // base and 761 ms, plus 1 µs from index % 997. The nanoseconds reach at most 999996000, below
    // the full second that futimens would reject.
    const long long spread = (static_cast<long long>(index) * 2654435761LL) % 86400000LL;
    return {time_t(base + spread / 1000), long((spread % 1000) * 1000000 + (index % 997) * 1000)};
}

// The file's size is set without writing its bytes: a million files of real data would cost
// gigabytes of disk writes, and the scan reads no file's content.
void writeTreeFile(const std::string& path, int index)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        failWith("cannot create " + path);
    // Sizes cycle from 0 to 199 bytes, so every 200th file is empty.
    if (::ftruncate(fd, index % 200) != 0)
        failWith("cannot size " + path);
    // Set after ftruncate, which would otherwise replace the modification time with the current
    // one. Access and modification time get the same value.
    const timespec times[2] = {scatteredTime(index), scatteredTime(index)};
    if (::futimens(fd, times) != 0)
        failWith("cannot set the time of " + path);
    ::close(fd);
}

qint64 statusField(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a name from matching a longer field that begins with it.
    const QByteArray prefix = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel reports these fields in kB: "VmRSS:   2048 kB" is cut down to 2048 and
        // returned as 2097152 bytes. A field that is absent gives -1, as does a status file that
        // cannot be opened.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// The temporary folders to remove when the program is interrupted: a tree of a million files
// left behind would fill the temporary directory run after run. Only async-signal-safe calls in
// the handler: rm does the removal.
constexpr int maxFolders = 8;
constexpr std::size_t maxPathBytes = 512;
// Fixed storage, so the handler needs no allocation. An empty first byte marks a free slot, and
// static storage starts out with every slot free.
char foldersToRemove[maxFolders][maxPathBytes];

// Runs as the handler of SIGINT and SIGTERM. It ends the process with _exit, so no destructor
// runs, and the status follows the shell's convention: SIGINT (2) gives 130.
void removeFoldersAndExit(int signal)
{
    char rm[] = "/bin/rm";
    char options[] = "-rf";
    // Room for rm, its options, all eight folders and the closing null: 11 entries.
    char* argv[maxFolders + 3] = {rm, options};
    int count = 2;
    for (auto& folder : foldersToRemove) {
        if (folder[0] != '\0')
            argv[count++] = folder;
    }
    argv[count] = nullptr;
    // With no folder registered, count is still 2 and rm is not started.
    if (count > 2) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execv(rm, argv);
            ::_exit(127);
        }
        // Waits for rm, so that the folders are dealt with before the program is seen to end.
        if (child > 0)
            ::waitpid(child, nullptr, 0);
    }
    ::_exit(128 + signal);
}

// Registers the folder when remove is true and frees its slot when it is false. With every slot
// taken, or a path of 512 bytes or more, nothing is registered, and the folder is then removed by
// ~TempFolder alone.
void removeOnInterrupt(const std::string& folder, bool remove)
{
    // A static initialiser runs once, so the handlers are installed by the first call, before any
    // slot is filled.
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = removeFoldersAndExit;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        return true;
    }();
    (void)installed;
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    // Keeps the handler from interrupting this thread while a slot is half written, which would
    // hand a cut-off path to rm -rf. A signal that arrives meanwhile stays pending until the old
    // mask is restored.
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    for (auto& slot : foldersToRemove) {
        if (remove && slot[0] == '\0' && folder.size() < maxPathBytes) {
            std::memcpy(slot, folder.c_str(), folder.size() + 1);
            break;
        }
        if (!remove && folder == slot) {
            slot[0] = '\0';
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

double cpuSeconds(const rusage& usage)
{
    // Seconds and microseconds are summed apart, so a microsecond sum above one second needs no
    // carry: 0.7 s user and 0.6 s system give 0 + 1300000 / 1e6 = 1.3.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string executableDirectory()
{
    // Follows the link to the running binary, so the result does not depend on the working
    // directory or on how the program was started.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

}

QString treeRelativePath(int index, int filesPerDirectory)
{
    // Index 2500 with 1000 files a directory gives "dir-0002/file-002500.dat". generateTree
    // creates its directories under the same "dir-%04d" pattern, and the two have to stay alike.
    return QString::asprintf("dir-%04d/file-%06d.dat", index / filesPerDirectory, index);
}

QByteArray treeFileBytes(int index, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int offset = 0; offset < size; offset += 8) {
        // The index fills the upper 32 bits and the offset the lower: file 3 at offset 16 gives
        // 0x0000000300000010. For a size of 20 the last round copies just 4 bytes of the word.
        const quint64 word = (quint64(index) << 32) | quint64(offset);
        std::memcpy(bytes.data() + offset, &word, std::min(8, size - offset));
    }
    return bytes;
}

TempFolder::TempFolder(const char* purpose)
{
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and it
    // holds the real path afterwards.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/dovetrail-bench-" + purpose + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        failWith("cannot create a temporary folder");
    path_ = QString::fromStdString(pattern);
    removeOnInterrupt(pattern, true);
}

TempFolder::~TempFolder()
{
    // The folder is removed before its slot is freed, so an interrupt during a long removal still
    // leaves it to the handler. Errors go into an ignored code because a destructor must not
    // throw.
    const std::string path = path_.toStdString();
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    removeOnInterrupt(path, false);
}

void TempFolder::clear() const
{
    for (const auto& entry : std::filesystem::directory_iterator(path_.toStdString()))
        std::filesystem::remove_all(entry.path());
}

double generateTree(const QString& folder, const TreeShape& shape)
{
    QElapsedTimer timer;
    timer.start();
    const std::string root = folder.toStdString();
    for (int d = 0; d < shape.directories; ++d) {
        const std::string directory = root + '/' + QString::asprintf("dir-%04d", d).toStdString();
        // An existing directory is accepted, and writeTreeFile truncates existing files, so a tree
        // can be generated again over an old one. Files left from a larger shape stay.
        if (::mkdir(directory.c_str(), 0755) != 0 && errno != EEXIST)
            failWith("cannot create " + directory);
    }
    for (int i = 0; i < shape.fileCount(); ++i)
        writeTreeFile(root + '/' + treeRelativePath(i, shape.filesPerDirectory).toStdString(), i);
    if (shape.metaFiles > 0) {
        const std::string meta = root + "/.dovetrail";
        if (::mkdir(meta.c_str(), 0755) != 0 && errno != EEXIST)
            failWith("cannot create " + meta);
        for (int i = 0; i < shape.metaFiles; ++i)
            writeTreeFile(meta + "/cache-" + std::to_string(i) + ".bin", i);
    }
    return seconds(timer.nsecsElapsed());
}

void writeLargeFile(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot create " + path.toStdString());
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < bytes;) {
        // Stamps the block with the file offset at which it starts, so each 1 MiB block differs
        // from the others although its own words are equal.
        for (int i = 0; i < block.size(); i += 8)
            std::memcpy(block.data() + i, &written, 8);
        // The last block may be shorter: 2.5 MiB is written as 1 MiB, 1 MiB and 524288 bytes.
        const qint64 chunk = std::min<qint64>(block.size(), bytes - written);
        if (file.write(block.constData(), chunk) != chunk)
            throw std::runtime_error("cannot write " + path.toStdString());
        written += chunk;
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // The values must not be empty. Five runs yield the element at index 2; an even count yields
    // the mean of the middle two, so 1, 2, 4, 9 gives 3.
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double seconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e9;
}

qint64 residentBytes()
{
    return statusField("VmRSS");
}

qint64 peakResidentBytes()
{
    return statusField("VmHWM");
}

void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 sets VmHWM back to the current resident size, so peakResidentBytes then covers
    // what runs after this call.
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        throw std::runtime_error("cannot reset the peak memory reading (/proc/self/clear_refs)");
}

double processCpuSeconds()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        failWith("cannot read the process's CPU time");
    return cpuSeconds(usage);
}

CommandTimes runCommand(const QStringList& arguments)
{
    // The arguments must not be empty, since the first one names the program. storage is complete
    // before argumentVector takes pointers into it.
    std::vector<std::string> storage;
    for (const QString& argument : arguments)
        storage.push_back(argument.toStdString());
    std::vector<char*> argv = argumentVector(storage);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads its input meets end of file at once instead of waiting on the terminal.
    // Standard error is left alone, so its messages still show.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        // posix_spawnp returns its error code and need not set errno, from which failWith takes
        // the reason.
        errno = error;
        failWith("cannot start " + storage[0]);
    }
    // wait4 gives this child's own usage, as time(1) reports it; the service process, also a
    // child, is not counted.
    int status = 0;
    rusage usage{};
    // A signal can interrupt the wait; it is repeated until the child has been reaped and its
    // usage filled in.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double elapsed = seconds(timer.nsecsElapsed());
    // The message shows the raw wait status, not the exit code: an exit with 22 reads as 5632 (22
    // * 256).
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(storage[0] + " failed with status " + std::to_string(status));
    return {elapsed, cpuSeconds(usage)};
}

double timeCommand(const QStringList& arguments)
{
    return runCommand(arguments).seconds;
}

bool printCpuPerGiB(const std::vector<double>& clientCpuSeconds, const std::vector<double>& curlCpuSeconds,
                    qint64 bytesPerRun)
{
    // Scales each median to one GiB: with 512 MiB a run, gib is 0.5 and a median of 0.6 s becomes
    // 1.2 s. bytesPerRun has to be above zero.
    const double gib = double(bytesPerRun) / double(qint64(1) << 30);
    const double client = median(clientCpuSeconds) / gib;
    const double curl = median(curlCpuSeconds) / gib;
    std::printf("CPU per GiB transferred (median of %zu): client %.2f s, curl %.2f s, %.2fx (limit %.0fx)\n",
                clientCpuSeconds.size(), client, curl, client / curl, cpuPerGiBLimit);
    // Compares by multiplying, so the verdict needs no division by a curl time that may be 0.
    return client <= cpuPerGiBLimit * curl;
}

QString testCaFile()
{
    return QStringLiteral(DOVETRAIL_TEST_TLS_DIR "/test-ca.pem");
}

ServiceProcess::ServiceProcess(const Options& options)
{
    int input[2];
    int output[2];
    // Close-on-exec keeps this program's pipe ends out of every child it spawns. A copy of the
    // write end held elsewhere would keep the service's input open after the destructor closes it,
    // and waitpid would then block. The dup2 actions give the service its two ends without that
    // flag.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        failWith("cannot create pipes");
    const std::string program = executableDirectory() + "/fake_service_process";
    std::vector<std::string> storage{program,
                                     "--files", std::to_string(options.seededFiles),
                                     "--file-size", std::to_string(options.seededFileSize),
                                     "--file-bytes", std::to_string(options.seededFileBytes),
                                     "--requests-per-connection", std::to_string(options.requestsPerConnection)};
    std::vector<char*> argv = argumentVector(storage);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (error != 0) {
        errno = error;
        failWith("cannot start " + program);
    }
    pid_ = pid;
    toService_ = ::fdopen(input[1], "w");
    fromService_ = ::fdopen(output[0], "r");

    // "name value" lines up to "ready".
    char line[512];
    // Unknown names are skipped. If the service exits early, its output closes, fgets returns null
    // and the loop falls through to the throw.
    while (std::fgets(line, sizeof line, fromService_)) {
        const QStringList parts = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '));
        const QString& name = parts.first();
        // value(1) yields an empty string for a line of one word, such as "ready".
        const QString value = parts.value(1);
        if (name == QLatin1String("ready"))
            return;
        if (name == QLatin1String("port"))
            port = value.toInt();
        else if (name == QLatin1String("api_key"))
            apiKey = value;
        else if (name == QLatin1String("token"))
            token = value;
        else if (name == QLatin1String("member"))
            memberId = value.toLongLong();
        else if (name == QLatin1String("group"))
            groupId = value.toLongLong();
        else if (name == QLatin1String("folder"))
            folderId = value.toLongLong();
        else if (name == QLatin1String("file"))
            seededFileId = value.toLongLong();
        else if (name == QLatin1String("first_tree_file"))
            firstTreeFileId = value.toLongLong();
    }
    throw std::runtime_error("the fake service process ended before it was ready");
}

ServiceProcess::~ServiceProcess()
{
    // Closing its input ends the service process.
    if (toService_)
        std::fclose(toService_);
    if (fromService_)
        std::fclose(fromService_);
    // Both pipes are closed by now; waiting reaps the child so that no zombie stays behind.
    int status = 0;
    if (pid_ > 0)
        ::waitpid(pid_, &status, 0);
}

QString ServiceProcess::command(const QString& line)
{
    // The stream is buffered, so without the flush the line would stay here while both sides wait
    // for each other.
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), toService_);
    std::fflush(toService_);
    // An answer has to fit in 511 bytes with its newline; a longer rest would be read as the
    // answer to the next command.
    char answer[512];
    if (!std::fgets(answer, sizeof answer, fromService_))
        throw std::runtime_error("the fake service process did not answer " + line.toStdString());
    return QString::fromUtf8(answer).trimmed();
}

int ServiceProcess::requestCount(const QString& method, const QString& path)
{
    return command(QStringLiteral("count %1 %2").arg(method, path)).toInt();
}

QString ServiceProcess::baseUrl() const
{
    return QStringLiteral("https://%1:%2").arg(test::FakeNetworkManager::hostName()).arg(port);
}

QStringList ServiceProcess::curlOptions() const
{
    // With --fail an HTTP error status makes curl exit with an error, which runCommand turns into
    // an exception, so a refused transfer is not timed as a good one.
    return {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--fail"),
            QStringLiteral("--cacert"), testCaFile(),
            QStringLiteral("--resolve"),
            QStringLiteral("%1:%2:127.0.0.1").arg(test::FakeNetworkManager::hostName()).arg(port),
            QStringLiteral("-H"), QStringLiteral("X-API-Key: ") + apiKey,
            QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + token,
            QStringLiteral("-H"), QStringLiteral("Content-Type: application/octet-stream")};
}

QNetworkAccessManager* serviceNetworkManager(const ServiceProcess& service, QObject* parent)
{
    return new test::FakeNetworkManager(service.port, QSslCertificate::fromPath(testCaFile()), parent);
}

BenchHome::BenchHome(const ServiceProcess* service, const QString& folder, bool reportsProgress)
{
    HomeServices services;
    services.reportsProgress = reportsProgress;
    services.preferences = PreferenceStore::open(storeDir.filePath(QStringLiteral("preferences.sqlite3")),
                                                 platformCredentialProtector(storeDir.path()));
    services.view = &view;
    // The manager is needed before the home exists, so it starts without a parent and is handed to
    // the home below, which then deletes it.
    if (service)
        services.network = network = serviceNetworkManager(*service, nullptr);
    home = std::make_unique<DesktopHomeState>(services);
    if (network)
        network->setParent(home.get());
    testAccess(*home).folder().localFolderPath = folder;
    testAccess(*home).group().selectedGroupName = QStringLiteral("Bench");
    if (service) {
        home->apiBaseUrlInput.setText(service->baseUrl());
        home->apiKeyInput.setText(service->apiKey);
        testAccess(*home).session().memberId = service->memberId;
        testAccess(*home).session().apiToken = service->token;
        testAccess(*home).group().selectedGroupId = service->groupId;
        testAccess(*home).group().syncFolderId = service->folderId;
    } else {
        // Without a service there is no manager, session or sync folder; a group id is still set
        // so that a group counts as selected.
        testAccess(*home).group().selectedGroupId = 1;
    }
}

void note(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}
