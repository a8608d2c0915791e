#include "platform/windows/directory_watch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include <windows.h>

namespace dovetrail {

namespace {

constexpr DWORD changeFilter =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
// The largest buffer a watch on a network share accepts.
constexpr DWORD bufferBytes = 64 * 1024;
// A moved folder reports nothing, and a deleted one lingers while our handle is open, so the
// folder's path is checked this often.
constexpr ULONGLONG pathCheckMs = 1000;

struct FolderIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;

    bool operator==(const FolderIdentity&) const = default;
};

bool identityOf(HANDLE handle, FolderIdentity& identity)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

HANDLE openFolder(const std::wstring& folder, DWORD access, DWORD flags)
{
    // Sharing everything, so the watch never stops anyone from renaming or deleting the folder.
    return CreateFileW(folder.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The names a completed read holds (bytes of buffer), each once, without those ignores leaves out.
std::vector<std::wstring> changedNames(const std::vector<DWORD>& buffer, DWORD bytes,
                                       const DirectoryWatch::Ignores& ignores)
{
    std::vector<std::wstring> names;
    std::unordered_set<std::wstring> seen;
    const auto* start = reinterpret_cast<const BYTE*>(buffer.data());
    // Up to FileName, not sizeof: that counts a padded character, which a last entry with a
    // one-letter name lacks.
    for (DWORD offset = 0; offset + offsetof(FILE_NOTIFY_INFORMATION, FileName) <= bytes;) {
        const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(start + offset);
        const DWORD nameBytes = std::min<DWORD>(info->FileNameLength,
                                                bytes - offset - offsetof(FILE_NOTIFY_INFORMATION, FileName));
        std::wstring name(info->FileName, nameBytes / sizeof(WCHAR));
        if (!(ignores && ignores(name)) && seen.insert(name).second)
            names.push_back(std::move(name));
        if (info->NextEntryOffset == 0)
            break;
        offset += info->NextEntryOffset;
    }
    return names;
}

}

// One watched folder: its handle, the read in flight and what its thread reports to. Shared by
// the watch and its thread, so that the thread may end after the watch stopped.
struct DirectoryWatch::Session {
    std::wstring folder;
    Callback callback;
    Ignores ignores;
    std::function<void()> pathCheckHook;
    HANDLE directory = INVALID_HANDLE_VALUE;
    HANDLE stopEvent = nullptr;
    HANDLE thread = nullptr;
    OVERLAPPED overlapped{};
    FolderIdentity identity;
    std::vector<DWORD> buffer = std::vector<DWORD>(bufferBytes / sizeof(DWORD));
    // Held while a completed read is taken and the next one issued, so that the number of the read
    // in flight and its state are read together (queuedThrough).
    mutable std::mutex reads;
    std::uint64_t readNumber = 0;
    // Held while a callback runs; stopped is set under it.
    std::mutex reporting;
    bool stopped = false;

    ~Session()
    {
        if (directory != INVALID_HANDLE_VALUE)
            CloseHandle(directory);
        if (overlapped.hEvent)
            CloseHandle(overlapped.hEvent);
        if (stopEvent)
            CloseHandle(stopEvent);
        if (thread)
            CloseHandle(thread);
    }

    static DWORD WINAPI threadMain(void* parameter)
    {
        const std::unique_ptr<std::shared_ptr<Session>> session(static_cast<std::shared_ptr<Session>*>(parameter));
        (*session)->run();
        return 0;
    }

    void report(Event event, std::uint64_t read, const std::vector<std::wstring>& names = {})
    {
        std::lock_guard lock(reporting);
        if (!stopped)
            callback(event, names, read);
    }

    std::uint64_t queuedThrough() const
    {
        std::lock_guard lock(reads);
        // A read the system has completed holds changes made before now, though not yet taken.
        return HasOverlappedIoCompleted(&overlapped) ? readNumber : readNumber - 1;
    }

    void stop()
    {
        {
            std::lock_guard lock(reporting);
            stopped = true;
        }
        SetEvent(stopEvent);
        // A check of a folder on a share that does not answer is given up where the system can
        // (the network redirector can, for opening the folder); where it cannot, the thread ends
        // when the call returns.
        CancelSynchronousIo(thread);
    }

    DWORD open()
    {
        directory = openFolder(folder, FILE_LIST_DIRECTORY, FILE_FLAG_OVERLAPPED);
        if (directory == INVALID_HANDLE_VALUE)
            return GetLastError();
        if (!identityOf(directory, identity))
            return ERROR_DIRECTORY;
        stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!stopEvent || !overlapped.hEvent)
            return GetLastError();
        // The first read is in flight before start() returns, so no later change is missed.
        return issueRead() ? ERROR_SUCCESS : GetLastError();
    }

    bool issueRead()
    {
        ++readNumber;
        ResetEvent(overlapped.hEvent);
        return ReadDirectoryChangesW(directory, buffer.data(), bufferBytes, TRUE, changeFilter, nullptr, &overlapped,
                                     nullptr);
    }

    void cancelRead()
    {
        DWORD bytes = 0;
        CancelIoEx(directory, &overlapped);
        // The buffer stays in use until the cancelled read has completed.
        GetOverlappedResult(directory, &overlapped, &bytes, TRUE);
    }

    bool folderStillThere() const
    {
        if (pathCheckHook)
            pathCheckHook();
        const HANDLE current = openFolder(folder, FILE_READ_ATTRIBUTES, 0);
        if (current == INVALID_HANDLE_VALUE) {
            // Another program holding the folder exclusively does not make it gone.
            const DWORD error = GetLastError();
            return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        }
        FolderIdentity now;
        const bool same = identityOf(current, now) && now == identity;
        CloseHandle(current);
        return same;
    }

    void run()
    {
        const HANDLE waits[] = {stopEvent, overlapped.hEvent};
        ULONGLONG nextPathCheck = GetTickCount64() + pathCheckMs;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            const DWORD timeout = now >= nextPathCheck ? 0 : DWORD(nextPathCheck - now);
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, timeout);
            if (woke == WAIT_OBJECT_0) {
                cancelRead();
                return;
            }
            if (woke == WAIT_FAILED) {
                cancelRead();
                report(Event::Gone, readNumber);
                return;
            }
            if (woke == WAIT_OBJECT_0 + 1) {
                DWORD bytes = 0;
                Event event = Event::Changed;
                std::vector<std::wstring> names;
                std::unique_lock lock(reads);
                const std::uint64_t completed = readNumber;
                if (GetOverlappedResult(directory, &overlapped, &bytes, FALSE)) {
                    // No bytes for a completed read means the changes did not fit the buffer.
                    if (bytes == 0)
                        event = Event::Overflow;
                    else
                        names = changedNames(buffer, bytes, ignores);
                } else if (GetLastError() == ERROR_NOTIFY_ENUM_DIR) {
                    event = Event::Overflow;
                } else {
                    lock.unlock();
                    report(Event::Gone, completed);
                    return;
                }
                // Read again before reporting, so changes made while the callback runs are kept.
                const bool reading = issueRead();
                lock.unlock();
                if (event == Event::Overflow || !names.empty())
                    report(event, completed, names);
                if (!reading) {
                    report(Event::Gone, completed);
                    return;
                }
            }
            if (GetTickCount64() >= nextPathCheck) {
                if (!folderStillThere()) {
                    cancelRead();
                    report(Event::Gone, readNumber);
                    return;
                }
                nextPathCheck = GetTickCount64() + pathCheckMs;
            }
        }
    }
};

DirectoryWatch::DirectoryWatch(Callback callback, Ignores ignores)
    : callback_(std::move(callback)), ignores_(std::move(ignores))
{
}

DirectoryWatch::~DirectoryWatch()
{
    stop();
}

unsigned long DirectoryWatch::start(const std::wstring& folder)
{
    stop();
    auto session = std::make_shared<Session>();
    session->folder = folder;
    session->callback = callback_;
    session->ignores = ignores_;
    session->pathCheckHook = pathCheckHook_;
    if (const DWORD error = session->open())
        return error;
    auto* shared = new std::shared_ptr<Session>(session);
    session->thread = CreateThread(nullptr, 0, &Session::threadMain, shared, 0, nullptr);
    if (!session->thread) {
        const DWORD error = GetLastError();
        delete shared;
        session->cancelRead();
        return error;
    }
    session_ = std::move(session);
    return ERROR_SUCCESS;
}

void DirectoryWatch::stop()
{
    if (session_)
        std::exchange(session_, nullptr)->stop();
}

std::uint64_t DirectoryWatch::queuedThrough() const
{
    return session_ ? session_->queuedThrough() : 0;
}

void DirectoryWatch::setPathCheckHookForTests(std::function<void()> hook)
{
    pathCheckHook_ = std::move(hook);
}

}
