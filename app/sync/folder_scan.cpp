#include "sync/folder_scan.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "core/last_file_error.h"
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

// Called by the POSIX walk for each name before it is examined; the portable walk does not call
// it.
std::function<void(const QString& path)> scanEntryHook;

// osError is the platform's own code: errno from the POSIX walk, and std::filesystem's
// system_category code from the portable one (GetLastError() on Windows).
QString failureText(const QString& path, int osError, const QString& reason)
{
    // The error is wrapped in an exception only to get its text from diagnosticErrorMessage, as
    // for one that was thrown.
    const ErrorCode code = errorCodeOf(std::error_code(osError, std::system_category()));
    return path + QStringLiteral(": ") + diagnosticErrorMessage(std::make_exception_ptr(FileSystemError(reason, code)));
}

void sortNewestFirst(std::vector<LocalFileEntry>& entries)
{
    // Stable, so files with equal times keep the order in which the walk met them.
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

// A relative path of the walk's bytes in the service's form, converted once: ASCII, as most
// names are, straight into the text.
QString servicePath(const char* bytes, std::size_t length)
{
    const auto ascii = std::all_of(bytes, bytes + length, [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    if (!ascii) {
        QString path = QFile::decodeName(QByteArray::fromRawData(bytes, qsizetype(length)));
        return path.replace(nativePathSeparator, servicePathSeparator);
    }
    QString path(qsizetype(length), Qt::Uninitialized);
    QChar* out = path.data();
    for (std::size_t i = 0; i < length; ++i)
        out[i] = bytes[i] == '/' ? servicePathSeparator : QChar(char16_t(bytes[i]));
    return path;
}

// What the walk keeps of a file until the entries are made. The entries' strings are made after
// sorting, in their final order and each at its final size, so that the list lies in memory in
// the order it is read: the controller copies and releases 100,000 entries on the UI thread,
// and strings scattered by the sort cost a cache miss each there.
struct FoundFile {
    qint64 modifiedMicros;
    qint64 size;
    std::size_t pathOffset;  // of the relative path in the walk's name buffer
    std::size_t pathLength;
};

class PosixScanner {
public:
    PosixScanner(const QString& folder, FolderScanResult& result)
        : folder_(folder)
        , prefix_(folder.endsWith(nativePathSeparator) ? folder : folder + nativePathSeparator)
        , entryPrefix_(prefix_)
        , metaName_(QFile::encodeName(localSyncMetaDirectoryName))
        , result_(result)
    {
    }

    // Walks the directory whose path relative to the folder is in relative_; takes ownership
    // of directoryFd.
    void scanDirectory(int directoryFd)
    {
        // On success the stream owns the descriptor and closedir closes it; on failure it is still
        // ours to close.
        DIR* listing = fdopendir(directoryFd);
        if (!listing) {
            // Saved at once, since close may overwrite errno.
            const int error = errno;
            ::close(directoryFd);
            fail(directoryPath(), error);
            return;
        }
        for (;;) {
            // readdir returns null both at the end and on an error, and only errno tells them
            // apart. It is cleared each round because handling the previous entry may have set it.
            errno = 0;
            const dirent* entry = readdir(listing);
            if (!entry) {
                if (errno != 0)
                    fail(directoryPath(), errno);
                break;
            }
            const char* name = entry->d_name;
            // Following these two would walk the same directory again without end, or climb out of
            // it.
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (scanEntryHook)
                scanEntryHook(pathOf(name));
            // Passing the open directory's descriptor makes the lookups relative to it, so they
            // still hit the right directory if a parent is renamed meanwhile.
            handle(dirfd(listing), name, entry->d_type);
        }
        closedir(listing);
    }

    // The files found, newest first.
    std::vector<LocalFileEntry> entries()
    {
        std::stable_sort(found_.begin(), found_.end(), [](const FoundFile& a, const FoundFile& b) {
            return a.modifiedMicros > b.modifiedMicros;
        });
        std::vector<LocalFileEntry> entries;
        entries.reserve(found_.size());
        for (const FoundFile& file : found_) {
            entries.push_back({servicePath(names_.data() + file.pathOffset, file.pathLength), file.size,
                               FileTime(std::chrono::microseconds(file.modifiedMicros)), entryPrefix_});
        }
        return entries;
    }

private:
    // The type is what the listing reported. Links, sockets and devices are dropped by it, while
    // DT_UNKNOWN, which some file systems give, is settled by fstatat below.
    void handle(int directoryFd, const char* name, unsigned char type)
    {
        if (type != DT_REG && type != DT_DIR && type != DT_UNKNOWN)
            return;
        // Only the folder's own metadata directory is skipped, not a name like it further down.
        if (relative_.empty() && metaName_ == name)
            return;
        // A directory with such a name is noted once and not entered, so its contents are neither
        // listed nor counted.
        if (std::strchr(name, '\\')) {
            result_.unnameable << pathOf(name);
            return;
        }
        if (type == DT_DIR) {
            // O_NOFOLLOW makes the open fail if a link has replaced the directory since it was
            // listed, so the walk cannot be led out of the folder.
            const int child = openat(directoryFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                fail(pathOf(name), errno);
                return;
            }
            // One buffer serves the whole recursion: at "docs/" the child "old" makes it
            // "docs/old/", and cutting it back to 5 bytes restores the parent for its next entry.
            const std::size_t parentLength = relative_.size();
            relative_.append(name).push_back('/');
            // The parent's listing stays open during the descent, so the number of open
            // descriptors grows with the depth.
            scanDirectory(child);
            relative_.resize(parentLength);
            return;
        }
        struct stat info {};
        // Describes a link itself, not its target, so one that took the file's place fails the
        // regular-file test below.
        if (fstatat(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(pathOf(name), errno);
            return;
        }
        // Reached when the listing gave no type or the entry changed since. The second call takes
        // the directory branch and does not come back here.
        if (S_ISDIR(info.st_mode)) {
            handle(directoryFd, name, DT_DIR);
            return;
        }
        if (!S_ISREG(info.st_mode))
            return;
        // Nanoseconds are cut to whole microseconds: 5 s and 1999 ns give 5000001.
        const qint64 micros = qint64(info.st_mtim.tv_sec) * 1000000 + info.st_mtim.tv_nsec / 1000;
        // An offset stays valid when names_ grows and moves its bytes, where a pointer would not.
        // With 10 bytes stored, "a/" and "b.txt" give offset 10 and length 7.
        const std::size_t offset = names_.size();
        names_.append(relative_).append(name);
        found_.push_back({micros, qint64(info.st_size), offset, names_.size() - offset});
    }

    QString pathOf(const char* name) const
    {
        return prefix_ + QFile::decodeName(QByteArray::fromStdString(relative_ + name));
    }

    QString directoryPath() const
    {
        if (relative_.empty())
            return folder_;
        // Leaves off the closing separator, so "docs/" is reported as "docs".
        return prefix_ + QFile::decodeName(QByteArray(relative_.data(), qsizetype(relative_.size() - 1)));
    }

    void fail(const QString& path, int error) { result_.failures << failureText(path, error, osErrorText(error)); }

    const QString& folder_;
    const QString prefix_;
    const FolderPrefix entryPrefix_;
    const QByteArray metaName_;
    FolderScanResult& result_;
    // The current directory relative to the folder, in the file system's bytes, with a
    // separator at the end; empty for the folder itself.
    std::string relative_;
    // The relative paths of the found files, end to end with nothing between them; FoundFile's
    // offset and length cut them out.
    std::string names_;
    std::vector<FoundFile> found_;
};

#endif

// prefix is the folder ending in the separator, shared by the entries.
void scanDirectory(const QString& folder, const FolderPrefix& prefix, const std::filesystem::path& directory,
                   FolderScanResult& result)
{
    namespace fs = std::filesystem;
    const QString directoryPath = QString::fromStdU16String(directory.u16string());
    std::error_code error;
    fs::directory_iterator it(directory, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        const QString path = joinPath(directoryPath, QString::fromStdU16String(entry.path().filename().u16string()));
        if (scanEntryHook)
            scanEntryHook(path);
        std::error_code statusError;
        const fs::file_status status = entry.symlink_status(statusError);
        if (statusError) {
            result.failures << failureText(path, statusError.value(), QString::fromStdString(statusError.message()));
            continue;
        }
        if (isLocalSyncMetaPath(folder, path))
            continue;
        if (nativePathSeparator != servicePathSeparator
            && entry.path().filename().u16string().find(u'\\') != std::u16string::npos) {
            result.unnameable << path;
            continue;
        }
        if (fs::is_directory(status)) {
            scanDirectory(folder, prefix, entry.path(), result);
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
            result.entries.push_back({serviceRelativePath(relativePath(folder, path)), qint64(size), modified, prefix});
        }
    }
    if (error)
        result.failures << failureText(directoryPath, error.value(), QString::fromStdString(error.message()));
}

}

// Set it while no scan is running, since the walk reads it without a lock. An empty function turns
// it off.
void setScanEntryHookForTests(std::function<void(const QString& path)> hook)
{
    scanEntryHook = std::move(hook);
}

FolderScanResult scanFolderTree(const QString& folderPath)
{
#ifdef Q_OS_WIN
    return scanFolderTreePortable(folderPath);
#else
    FolderScanResult result;
    // Opened without O_NOFOLLOW, unlike the directories below it, so the folder itself may be a
    // link. If it cannot be opened, the result holds one failure and no entries.
    const int fd = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        result.failures << failureText(folderPath, errno, osErrorText(errno));
        return result;
    }
    PosixScanner scanner(folderPath, result);
    scanner.scanDirectory(fd);
    result.entries = scanner.entries();
    return result;
#endif
}

QStringList scanOutcomeLines(std::size_t fileCount, const QStringList& failures)
{
    const QString files = fixedTexts::scanDone + QString::number(fileCount) + fixedTexts::scanFileCount;
    QStringList lines;
    if (failures.isEmpty()) {
        lines << files;
    } else {
        lines << files + fixedTexts::scanReadFailures + QString::number(failures.size()) + fixedTexts::countSuffix
              << fixedTexts::scanFailedPath + failures.first();
        if (isPermissionErrorMessage(failures.first()))
            lines << permissionHintMessage();
    }
    return lines;
}

QString unnameableFilesLine(const QStringList& unnameable)
{
    return fixedTexts::unnameableExcluded.arg(unnameable.size())
           + unnameable.value(0);
}

FolderScanResult scanFolderTreePortable(const QString& folderPath)
{
    FolderScanResult result;
    const FolderPrefix prefix(joinPath(folderPath, QString()));
    scanDirectory(folderPath, prefix, std::filesystem::path(folderPath.toStdU16String()), result);
    sortNewestFirst(result.entries);
    return result;
}

}
