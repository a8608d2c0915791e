#pragma once

#include <functional>
#include <memory>
#include <string>

namespace dovetrail {

// Reports changes anywhere under one folder, from a thread of its own.
class DirectoryWatch {
public:
    enum class Event { Changed, Overflow, Gone };
    // callback is called on the watch's thread: Changed for any reported change (one call may
    // stand for many), Overflow when changes were lost (buffer overflow / ERROR_NOTIFY_ENUM_DIR),
    // Gone when the folder itself was deleted, moved or became unreadable; after Gone the watch
    // has stopped. The callback must not call start() or stop(): they wait for its thread.
    explicit DirectoryWatch(std::function<void(Event)> callback);
    ~DirectoryWatch(); // stops and joins the thread; no callback runs after it returns
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    // Starts watching folder (stopping any earlier watch); returns 0 or the Win32 error code.
    // Changes made after it returns are reported.
    unsigned long start(const std::wstring& folder);
    void stop(); // idempotent; no callback runs after it returns

private:
    struct Session;

    std::function<void(Event)> callback_;
    std::unique_ptr<Session> session_;
};

}
