#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dovetrail {

// Reports changes anywhere under one folder, from a thread of its own.
class DirectoryWatch {
public:
    enum class Event { Changed, Overflow, Gone };
    // Changed comes with the names of the changed entries, relative to the folder with
    // backslashes ("sub\\file.txt"), in the order reported; Overflow and Gone with none. read
    // numbers the system's read of changes that the report comes from, from 1 up (see
    // queuedThrough).
    using Callback = std::function<void(Event, const std::vector<std::wstring>& names, std::uint64_t read)>;
    // Whether a change of the entry at this relative name is left out; called on the watch's thread.
    using Ignores = std::function<bool(std::wstring_view name)>;

    // callback is called on the watch's thread: Changed for reported changes (one call may stand
    // for many) of entries ignores does not leave out, none when it leaves out all of them;
    // Overflow when changes were lost (buffer overflow / ERROR_NOTIFY_ENUM_DIR), whichever they
    // were; Gone when the folder itself was deleted, moved or became unreadable, after which the
    // watch has stopped. The callback must not call start() or stop(): they wait for a callback
    // that is running.
    explicit DirectoryWatch(Callback callback, Ignores ignores = {});
    ~DirectoryWatch(); // stops; no callback runs after it returns
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    // Starts watching folder (stopping any earlier watch); returns 0 or the Win32 error code.
    // Changes made after it returns are reported.
    unsigned long start(const std::wstring& folder);
    // The last read whose changes the system has handed over by now, reported or not: what those
    // reads hold changed before this call, so a scan of the folder started after it finds them.
    // 0 before the first.
    std::uint64_t queuedThrough() const;
    // Idempotent; no callback runs after it returns. It waits for a callback that is running, never
    // for the watch's thread, which may be held by a folder on a share that no longer answers: that
    // thread ends by itself once the system lets go of it.
    void stop();

    // Called on the watch's thread before each check that the folder is still there, so that a
    // test can hold the check as a share that does not answer holds it.
    void setPathCheckHookForTests(std::function<void()> hook);

private:
    struct Session;

    Callback callback_;
    Ignores ignores_;
    std::function<void()> pathCheckHook_;
    std::shared_ptr<Session> session_;
};

}
