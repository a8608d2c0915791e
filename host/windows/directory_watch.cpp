#include "windows/directory_watch.h"

#include <thread>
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

}

// One watched folder: its handle, the read in flight and the thread waiting for it.
struct DirectoryWatch::Session {
    std::wstring folder;
    HANDLE directory = INVALID_HANDLE_VALUE;
    HANDLE stopEvent = nullptr;
    OVERLAPPED overlapped{};
    FolderIdentity identity;
    std::vector<DWORD> buffer = std::vector<DWORD>(bufferBytes / sizeof(DWORD));
    std::thread thread;

    ~Session()
    {
        if (thread.joinable()) {
            SetEvent(stopEvent);
            thread.join();
        }
        if (directory != INVALID_HANDLE_VALUE)
            CloseHandle(directory);
        if (overlapped.hEvent)
            CloseHandle(overlapped.hEvent);
        if (stopEvent)
            CloseHandle(stopEvent);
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

    void run(const std::function<void(Event)>& callback)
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
                callback(Event::Gone);
                return;
            }
            if (woke == WAIT_OBJECT_0 + 1) {
                DWORD bytes = 0;
                Event event = Event::Changed;
                if (GetOverlappedResult(directory, &overlapped, &bytes, FALSE)) {
                    // No bytes for a completed read means the changes did not fit the buffer.
                    if (bytes == 0)
                        event = Event::Overflow;
                } else if (GetLastError() == ERROR_NOTIFY_ENUM_DIR) {
                    event = Event::Overflow;
                } else {
                    callback(Event::Gone);
                    return;
                }
                // Read again before reporting, so changes made while the callback runs are kept.
                const bool reading = issueRead();
                callback(event);
                if (!reading) {
                    callback(Event::Gone);
                    return;
                }
            }
            if (GetTickCount64() >= nextPathCheck) {
                if (!folderStillThere()) {
                    cancelRead();
                    callback(Event::Gone);
                    return;
                }
                nextPathCheck = GetTickCount64() + pathCheckMs;
            }
        }
    }
};

DirectoryWatch::DirectoryWatch(std::function<void(Event)> callback) : callback_(std::move(callback)) {}

DirectoryWatch::~DirectoryWatch()
{
    stop();
}

unsigned long DirectoryWatch::start(const std::wstring& folder)
{
    stop();
    auto session = std::make_unique<Session>();
    session->folder = folder;
    if (const DWORD error = session->open())
        return error;
    session->thread = std::thread([state = session.get(), this] { state->run(callback_); });
    session_ = std::move(session);
    return ERROR_SUCCESS;
}

void DirectoryWatch::stop()
{
    session_.reset();
}

}
