// The folder changes under a running operation: a file deleted or changed between the scan and
// its upload, a directory renamed while the scan walks it.
#include "disk_fixture.h"
#include "support/file_tree.h"
#include "sync/path_rules.h"

#include <QDateTime>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

// Drives a task on the event loop while the test does other things.
template <typename T>
class Running {
public:
    explicit Running(QCoro::Task<T> task) : runner_(detail::capture(std::move(task), &result_, &error_, &done_)) {}
    bool done() const { return done_; }
    T result()
    {
        if (!waitUntil([this] { return done_; }, 60s))
            throw std::runtime_error("task did not finish in time");
        if (error_)
            std::rethrow_exception(error_);
        return std::move(*result_);
    }

private:
    std::optional<T> result_;
    std::exception_ptr error_;
    bool done_ = false;
    QCoro::Task<> runner_;
};

QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

class ScanRace : public SyncFixture {
protected:
    ScanRace() { setFolder(dir.path()); }
    QByteArray remoteBytes(const QString& relative) const
    {
        for (const FakeFile& file : service.model().files)
            if (file.relativePath == relative)
                return file.bytes;
        return "<not on the server>";
    }

    QTemporaryDir dir;
};

TEST_F(ScanRace, FileDeletedOrChangedBetweenScanAndUpload)
{
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    writeFile(path(QStringLiteral("a.txt")), "alpha", base);
    writeFile(path(QStringLiteral("b.txt")), "bravo", base.addSecs(1));
    writeFile(path(QStringLiteral("c.txt")), "charlie", base.addSecs(2));
    // The server listing comes after the scan; holding it back gives the test its moment.
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"),
                        {Fault::Kind::Delay, 0, {}, {}, 5s, 1});
    Running<bool> running(finished(state().syncNow()));
    ASSERT_TRUE(waitUntil([&] {
        return linesStartingWith(QStringLiteral("폴더 스캔 완료: ")) == 1
            && !service.requests(QStringLiteral("GET"), QStringLiteral("/sync/files")).empty();
    }));
    QFile::remove(path(QStringLiteral("b.txt")));
    writeFile(path(QStringLiteral("c.txt")), "charlie, longer now", base.addSecs(60));
    running.result();

    // The vanished file is skipped without a word; the changed one goes up whole, as it is now.
    EXPECT_EQ(remoteBytes(QStringLiteral("a.txt")), "alpha");
    EXPECT_EQ(remoteBytes(QStringLiteral("b.txt")), "<not on the server>");
    EXPECT_EQ(remoteBytes(QStringLiteral("c.txt")), "charlie, longer now");
    EXPECT_EQ(linesStartingWith(QStringLiteral("파일 읽기 실패: ")), 0) << log().toStdString();
    EXPECT_EQ(state().activityLog.first(), at + QStringLiteral("지금 동기화 완료: 로컬 파일 3개, 변경 3개, 업로드 2개"));
    EXPECT_EQ(content(QStringLiteral("c.txt")), "charlie, longer now");

    // What was recorded is the scan's view of the changed file, so the next sync sends it again
    // rather than losing the change.
    service.clearRequests();
    runTask(state().syncNow());
    const auto uploads = service.requests(QStringLiteral("PUT"), QStringLiteral("/sync/files"));
    ASSERT_EQ(uploads.size(), 1u) << log().toStdString();
    EXPECT_EQ(uploads[0].queryValue(QStringLiteral("relative_path")), QStringLiteral("c.txt"));
    EXPECT_EQ(remoteBytes(QStringLiteral("c.txt")), "charlie, longer now");
}

TEST_F(ScanRace, DirectoryRenamedDuringTheScan)
{
    constexpr int directories = 30;
    constexpr int filesEach = 40;
    for (int d = 0; d < directories; ++d)
        for (int f = 0; f < filesEach; ++f)
            writeFile(path(QStringLiteral("d%1/f%2.txt").arg(d).arg(f)), "x");
    for (int f = 0; f < 20; ++f)
        writeFile(path(QStringLiteral("stay/f%1.txt").arg(f)), "s");

    QDir root(folder());
    int renames = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const qsizetype logged = state().activityLog.size();
        Running<std::vector<LocalFileEntry>> scan(state().scanFolder());
        // Rename directories back and forth while the walk goes on.
        for (int d = 0; !scan.done(); d = (d + 1) % directories, ++renames) {
            const QString name = QStringLiteral("d%1").arg(d);
            const QString moved = name + QStringLiteral("_moved");
            if (!root.rename(name, moved))
                root.rename(moved, name);
            QCoreApplication::processEvents();
        }
        const std::vector<LocalFileEntry> found = scan.result();

        // Whatever the walk met, each entry is a file of the folder under its own relative path,
        // the untouched directory is complete, and the outcome is logged in the product's words.
        int inStay = 0;
        for (const LocalFileEntry& entry : found) {
            EXPECT_TRUE(entry.fullPath.startsWith(folder() + u'/')) << entry.fullPath.toStdString();
            EXPECT_EQ(entry.relPath, relativePath(folder(), entry.fullPath));
            inStay += entry.relPath.startsWith(QStringLiteral("stay/"));
        }
        EXPECT_EQ(inStay, 20);
        EXPECT_EQ(state().localFiles.size(), found.size());
        ASSERT_GT(state().activityLog.size(), logged);
        const QStringList lines = state().activityLog.mid(0, state().activityLog.size() - logged);
        const QString summary = at + QStringLiteral("폴더 스캔 완료: %1개 파일").arg(found.size());
        if (lines.last() == summary) {
            EXPECT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        } else {
            EXPECT_TRUE(lines.last().startsWith(summary + QStringLiteral(", 읽기 실패 ")))
                << lines.join(u'\n').toStdString();
            EXPECT_TRUE(lines[lines.size() - 2].startsWith(at + QStringLiteral("읽기 실패 경로: ")))
                << lines.join(u'\n').toStdString();
        }
    }
    EXPECT_GT(renames, 0) << "no scan was still running when the renames began";
    // Once the folder is still, a scan finds every file again.
    for (int d = 0; d < directories; ++d)
        root.rename(QStringLiteral("d%1_moved").arg(d), QStringLiteral("d%1").arg(d));
    EXPECT_EQ(runTask(state().scanFolder()).size(), std::size_t(directories * filesEach + 20));
}

}
}
