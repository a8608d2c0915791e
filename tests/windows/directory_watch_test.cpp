#include "platform/windows/directory_watch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dovetrail::test {
namespace {

namespace fs = std::filesystem;
using Event = DirectoryWatch::Event;
using namespace std::chrono_literals;

constexpr auto patience = 20s;

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Whether the condition holds within the test's patience, looked at every few milliseconds.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// What a watch reported, for waiting on from the test's thread.
class EventLog {
public:
    void add(Event event, const std::vector<std::wstring>& names = {}, std::uint64_t read = 0)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        names_.insert(names_.end(), names.begin(), names.end());
        for (const std::wstring& name : names)
            firstReads_.emplace(name, read);
        if (event == Event::Changed && names.empty())
            ++changedWithoutNames_;
        arrived_.notify_all();
    }

    // Waits until at least count events have arrived; false on the time-out.
    bool waitForCount(size_t count)
    {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, patience, [&] { return events_.size() >= count; });
    }

    bool waitFor(Event event)
    {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, patience, [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
    }

    // Waits until a change of the entry at this name, relative to the folder, was reported.
    bool waitForName(const std::wstring& name)
    {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, patience, [&] { return std::find(names_.begin(), names_.end(), name) != names_.end(); });
    }

    size_t count()
    {
        std::lock_guard lock(mutex_);
        return events_.size();
    }

    // The number of the first read that reported this name; 0 when none did.
    std::uint64_t readOf(const std::wstring& name)
    {
        std::lock_guard lock(mutex_);
        const auto found = firstReads_.find(name);
        return found == firstReads_.end() ? 0 : found->second;
    }

    std::vector<std::wstring> names()
    {
        std::lock_guard lock(mutex_);
        return names_;
    }

    int changedWithoutNames()
    {
        std::lock_guard lock(mutex_);
        return changedWithoutNames_;
    }

    DirectoryWatch::Callback callback()
    {
        return [this](Event event, const std::vector<std::wstring>& names, std::uint64_t read) {
            add(event, names, read);
        };
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Event> events_;
    std::vector<std::wstring> names_;
    std::map<std::wstring, std::uint64_t> firstReads_;
    int changedWithoutNames_ = 0;
};

// A fresh folder of its own for each test, removed afterwards.
class DirectoryWatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
        root_ = fs::path(temp) / (L"dovetrail-watch-" + std::to_wstring(GetCurrentProcessId()) + L"-"
                                  + std::to_wstring(GetTickCount64()));
        folder_ = root_ / L"folder";
        fs::create_directories(folder_);
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    fs::path folder_;
};

TEST_F(DirectoryWatchTest, ReportsAFileRewrittenInPlaceAndOneDeepBelow)
{
    writeFile(folder_ / L"same.txt", "aaaa");
    const fs::path deep = folder_ / L"one" / L"two" / L"three";
    fs::create_directories(deep);

    EventLog log;
    DirectoryWatch watch(log.callback());
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);
    // Wine follows a directory that existed before the watch only once something opened it, as
    // the sync's scan does; Windows needs no such help.
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
        (void)entry;

    {
        std::fstream file(folder_ / L"same.txt", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0);
        file << "bbbb";
    }
    ASSERT_TRUE(log.waitForName(L"same.txt"));
    EXPECT_EQ(fs::file_size(folder_ / L"same.txt"), 4u);

    // Only the deep file's own report counts: a late one of same.txt must not stand for it.
    writeFile(deep / L"\uD30C\uC77C.txt", "deep");
    EXPECT_TRUE(log.waitForName(L"one\\two\\three\\\uD30C\uC77C.txt"));
}

// A read can end right after a one-letter name, short of the entry's padded size.
TEST_F(DirectoryWatchTest, ReportsAOneLetterNameEndingTheRead)
{
    EventLog log;
    DirectoryWatch watch(log.callback());
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);

    fs::create_directory(folder_ / L"b");
    EXPECT_TRUE(log.waitForName(L"b"));
    EXPECT_EQ(log.changedWithoutNames(), 0);
}

// What the watch is told to leave out never reaches the callback, and changes of nothing else make
// no call; the names that do arrive come in the order made, so once the last one is seen every
// earlier change has had its chance to be reported.
TEST_F(DirectoryWatchTest, LeavesOutIgnoredNames)
{
    EventLog log;
    DirectoryWatch watch(log.callback(), [](std::wstring_view name) { return name.substr(0, name.find(L'\\')) == L".meta"; });
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);

    fs::create_directories(folder_ / L".meta" / L"inner");
    writeFile(folder_ / L".meta" / L"manifest.json", "{}");
    writeFile(folder_ / L".meta" / L"download-1.part", "partial");
    fs::rename(folder_ / L".meta" / L"download-1.part", folder_ / L".meta" / L"inner" / L"placed");
    writeFile(folder_ / L".metadata.txt", "member's file");
    ASSERT_TRUE(log.waitForName(L".metadata.txt"));

    for (const std::wstring& name : log.names())
        EXPECT_NE(name.substr(0, name.find(L'\\')), L".meta") << std::string(name.begin(), name.end());
    EXPECT_EQ(log.changedWithoutNames(), 0);
}

// A folder on a share that stops answering holds the watch's check of the folder for as long as
// the system waits for the share; stopping the watch does not wait for that check.
TEST_F(DirectoryWatchTest, StopDoesNotWaitForAHeldFolderCheck)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool checking = false;
    bool release = false;
    std::atomic<bool> stopped = false;
    std::atomic<int> late = 0;
    DirectoryWatch watch([&](Event, const std::vector<std::wstring>&, std::uint64_t) { late += stopped ? 1 : 0; });
    watch.setPathCheckHookForTests([&] {
        std::unique_lock lock(mutex);
        checking = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, patience, [&] { return checking; }));
    }

    std::thread stopper([&] {
        watch.stop();
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        changed.notify_all();
    });
    bool returned = false;
    {
        std::unique_lock lock(mutex);
        returned = changed.wait_for(lock, patience, [&] { return stopped.load(); });
        // Let the check go however the wait ended, so the watch's thread and the stop can end.
        release = true;
        changed.notify_all();
    }
    stopper.join();
    EXPECT_TRUE(returned) << "stop() waited for the held check";

    // The thread goes on after the check; it reports nothing more. A second watch shows the
    // change was there to be reported.
    EventLog log;
    DirectoryWatch witness(log.callback());
    ASSERT_EQ(witness.start(folder_.wstring()), 0u);
    writeFile(folder_ / L"after-stop.txt", "x");
    ASSERT_TRUE(log.waitForName(L"after-stop.txt"));
    EXPECT_EQ(late, 0);
}

// What the system hands over before queuedThrough returns lies in the reads it counts; a change
// made after it comes in a later read. A scan starting then relies on both.
TEST_F(DirectoryWatchTest, QueuedThroughCountsTheReadsOfChangesMadeBeforeIt)
{
    EventLog log;
    DirectoryWatch watch(log.callback());
    EXPECT_EQ(watch.queuedThrough(), 0u);
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);
    writeFile(folder_ / L"before.txt", "b");
    ASSERT_TRUE(log.waitForName(L"before.txt"));
    const std::uint64_t covered = watch.queuedThrough();
    EXPECT_GE(covered, log.readOf(L"before.txt"));

    writeFile(folder_ / L"after.txt", "a");
    ASSERT_TRUE(log.waitForName(L"after.txt"));
    EXPECT_GT(log.readOf(L"after.txt"), covered);
}

TEST_F(DirectoryWatchTest, MovesToTheFolderGivenLast)
{
    const fs::path other = root_ / L"other";
    fs::create_directories(other);
    EventLog log;
    DirectoryWatch watch(log.callback());
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);
    ASSERT_EQ(watch.start(other.wstring()), 0u);

    writeFile(other / L"new.txt", "x");
    EXPECT_TRUE(log.waitFor(Event::Changed));
}

TEST_F(DirectoryWatchTest, RefusesAMissingFolderAndAFile)
{
    DirectoryWatch watch([](Event, const std::vector<std::wstring>&, std::uint64_t) {});
    EXPECT_NE(watch.start((root_ / L"missing").wstring()), 0u);
    writeFile(root_ / L"plain.txt", "x");
    EXPECT_NE(watch.start((root_ / L"plain.txt").wstring()), 0u);
}

TEST_F(DirectoryWatchTest, KeepsReportingAfterABurst)
{
    EventLog log;
    DirectoryWatch watch(log.callback());
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);

    for (int i = 0; i < 500; ++i)
        writeFile(folder_ / (L"burst-" + std::to_wstring(i % 50) + L".txt"), std::string(size_t(i % 300), 'z'));
    ASSERT_TRUE(log.waitForCount(1));

    for (int round = 0; round < 3; ++round) {
        const std::wstring name = L"later-" + std::to_wstring(round) + L".txt";
        writeFile(folder_ / name, "later");
        ASSERT_TRUE(log.waitForName(name)) << round;
    }
}

TEST_F(DirectoryWatchTest, ReportsTheFolderMovedAwayAsGone)
{
    writeFile(folder_ / L"file.txt", "content");
    EventLog log;
    DirectoryWatch watch(log.callback());
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);

    fs::rename(folder_, root_ / L"moved");
    EXPECT_TRUE(log.waitFor(Event::Gone));
}

// Windows reports the deleted folder itself; Wine keeps a deleted folder that is still open
// until its last handle closes and reports only its contents, so what is checked here is that
// the watch never stands in the way of a deletion.
TEST_F(DirectoryWatchTest, LetsTheFolderBeDeleted)
{
    fs::create_directories(folder_ / L"sub");
    writeFile(folder_ / L"sub" / L"file.txt", "content");
    EventLog log;
    DirectoryWatch watch(log.callback());
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);

    std::error_code error;
    fs::remove_all(folder_, error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(log.waitForCount(1));
    watch.stop();
    // The watch's thread closes the folder's handle as it ends, which stop() does not wait for.
    EXPECT_TRUE(eventually([&] { return !fs::exists(folder_); }));
}

TEST_F(DirectoryWatchTest, StopsPromptlyWhenIdleAndStaysSilent)
{
    std::atomic<bool> stopped = false;
    std::atomic<int> late = 0;
    DirectoryWatch watch([&](Event, const std::vector<std::wstring>&, std::uint64_t) { late += stopped ? 1 : 0; });
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);

    const auto began = std::chrono::steady_clock::now();
    watch.stop();
    stopped = true;
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    watch.stop();

    // A second watch on the same folder sees the change, so the first had its chance to report.
    EventLog log;
    DirectoryWatch witness(log.callback());
    ASSERT_EQ(witness.start(folder_.wstring()), 0u);
    writeFile(folder_ / L"after-stop.txt", "x");
    ASSERT_TRUE(log.waitFor(Event::Changed));
    EXPECT_EQ(late, 0);
}

// stop() waits for a callback that is running; none starts after it returned.
TEST_F(DirectoryWatchTest, StopWaitsForTheRunningCallback)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool inCallback = false;
    bool release = false;
    std::atomic<bool> stopReturned = false;
    std::atomic<int> late = 0;
    DirectoryWatch watch([&](Event, const std::vector<std::wstring>&, std::uint64_t) {
        if (stopReturned)
            ++late;
        std::unique_lock lock(mutex);
        inCallback = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        inCallback = false;
    });
    ASSERT_EQ(watch.start(folder_.wstring()), 0u);
    writeFile(folder_ / L"first.txt", "x");
    {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, patience, [&] { return inCallback; })) {
            // A callback arriving later must not block the watch's destruction.
            release = true;
            FAIL() << "no change reported";
        }
    }

    std::thread stopper([&] {
        watch.stop();
        stopReturned = true;
    });
    writeFile(folder_ / L"second.txt", "x");
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(stopReturned);
        release = true;
        changed.notify_all();
    }
    stopper.join();
    std::lock_guard lock(mutex);
    EXPECT_FALSE(inCallback);
    EXPECT_EQ(late, 0);
}

TEST_F(DirectoryWatchTest, DestroysSafelyWhileChangesArrive)
{
    // Stopped and joined however the test ends.
    std::jthread writer([&](std::stop_token stop) {
        for (int i = 0; !stop.stop_requested(); ++i)
            writeFile(folder_ / (L"stream-" + std::to_wstring(i % 20) + L".txt"), std::to_string(i));
    });
    std::atomic<bool> destroyed = false;
    std::atomic<int> late = 0;
    for (int round = 0; round < 5; ++round) {
        EventLog log;
        destroyed = false;
        {
            DirectoryWatch watch([&](Event event, const std::vector<std::wstring>& names, std::uint64_t) {
                late += destroyed ? 1 : 0;
                log.add(event, names);
            });
            ASSERT_EQ(watch.start(folder_.wstring()), 0u);
            ASSERT_TRUE(log.waitForCount(1)) << round;
        }
        destroyed = true;
    }
    writer.request_stop();
    writer.join();
    EXPECT_EQ(late, 0);
}

}
}
