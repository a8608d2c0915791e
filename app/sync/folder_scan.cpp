#include "sync/folder_scan.h"

#include "core/app_error.h"
#include "service/error_text.h"
#include "sync/path_rules.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace dovetrail {

namespace {

QString failureText(const QString& path, int osError, const QString& reason)
{
    return path + QStringLiteral(": ")
           + diagnosticErrorMessage(std::make_exception_ptr(FileSystemError(reason, osError)));
}

void sortNewestFirst(std::vector<LocalFileEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LocalFileEntry& a, const LocalFileEntry& b) { return a.lastModified > b.lastModified; });
}

// Appends name to directory with one separator, also when the directory already ends in one.
QString joinPath(const QString& directory, const QString& name)
{
    return directory.endsWith(nativePathSeparator) ? directory + name : directory + nativePathSeparator + name;
}

#ifndef Q_OS_WIN

QString osErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(" (errno = %1)").arg(error);
}

class PosixScanner {
public:
    PosixScanner(const QString& folder, FolderScanResult& result) : folder_(folder), result_(result) {}

    // Takes ownership of directoryFd.
    void scan(int directoryFd, const QString& directoryPath)
    {
        DIR* listing = fdopendir(directoryFd);
        if (!listing) {
            const int error = errno;
            ::close(directoryFd);
            fail(directoryPath, error);
            return;
        }
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(listing);
            if (!entry) {
                if (errno != 0)
                    fail(directoryPath, errno);
                break;
            }
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            handle(dirfd(listing), name, entry->d_type, directoryPath);
        }
        closedir(listing);
    }

private:
    void handle(int directoryFd, const char* name, unsigned char type, const QString& directoryPath)
    {
        const QString path = joinPath(directoryPath, QFile::decodeName(name));
        if (type != DT_REG && type != DT_DIR && type != DT_UNKNOWN)
            return;
        if (isLocalSyncMetaPath(folder_, path))
            return;
        struct stat info {};
        if (type == DT_DIR) {
            const int child = openat(directoryFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                fail(path, errno);
            else
                scan(child, path);
            return;
        }
        if (fstatat(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(path, errno);
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            handle(directoryFd, name, DT_DIR, directoryPath);
            return;
        }
        if (!S_ISREG(info.st_mode))
            return;
        const auto micros = std::chrono::seconds(info.st_mtim.tv_sec)
                            + std::chrono::microseconds(info.st_mtim.tv_nsec / 1000);
        result_.entries.push_back(
            {relativePath(folder_, path), path, qint64(info.st_size), FileTime(micros)});
    }

    void fail(const QString& path, int error) { result_.failures << failureText(path, error, osErrorText(error)); }

    const QString& folder_;
    FolderScanResult& result_;
};

#endif

void scanPortable(const QString& folder, const std::filesystem::path& directory, FolderScanResult& result)
{
    namespace fs = std::filesystem;
    const QString directoryPath = QString::fromStdU16String(directory.u16string());
    std::error_code error;
    fs::directory_iterator it(directory, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        const QString path = joinPath(directoryPath, QString::fromStdU16String(entry.path().filename().u16string()));
        std::error_code statusError;
        const fs::file_status status = entry.symlink_status(statusError);
        if (statusError) {
            result.failures << failureText(path, statusError.value(), QString::fromStdString(statusError.message()));
            continue;
        }
        if (isLocalSyncMetaPath(folder, path))
            continue;
        if (fs::is_directory(status)) {
            scanPortable(folder, entry.path(), result);
        } else if (fs::is_regular_file(status)) {
            std::error_code metaError;
            const auto size = entry.file_size(metaError);
            const auto written = metaError ? fs::file_time_type() : entry.last_write_time(metaError);
            if (metaError) {
                result.failures << failureText(path, metaError.value(), QString::fromStdString(metaError.message()));
                continue;
            }
            const auto modified = std::chrono::floor<std::chrono::microseconds>(
                std::chrono::file_clock::to_sys(written));
            result.entries.push_back({relativePath(folder, path), path, qint64(size), modified});
        }
    }
    if (error)
        result.failures << failureText(directoryPath, error.value(), QString::fromStdString(error.message()));
}

}

FolderScanResult scanFolderTree(const QString& folderPath)
{
#ifdef Q_OS_WIN
    return scanFolderTreePortable(folderPath);
#else
    FolderScanResult result;
    const int fd = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        result.failures << failureText(folderPath, errno, osErrorText(errno));
    else
        PosixScanner(folderPath, result).scan(fd, folderPath);
    sortNewestFirst(result.entries);
    return result;
#endif
}

QStringList scanOutcomeLines(std::size_t fileCount, const QStringList& failures)
{
    const QString files = QStringLiteral("폴더 스캔 완료: ") + QString::number(fileCount) + QStringLiteral("개 파일");
    if (failures.isEmpty())
        return {files};
    QStringList lines{files + QStringLiteral(", 읽기 실패 ") + QString::number(failures.size()) + QStringLiteral("개"),
                      QStringLiteral("읽기 실패 경로: ") + failures.first()};
    if (isPermissionErrorMessage(failures.first()))
        lines << permissionHintMessage();
    return lines;
}

FolderScanResult scanFolderTreePortable(const QString& folderPath)
{
    FolderScanResult result;
    scanPortable(folderPath, std::filesystem::path(folderPath.toStdU16String()), result);
    sortNewestFirst(result.entries);
    return result;
}

}
