#include "core/activity_log_file.h"
#include "core/fixed_texts.h"
#include "fakeservice/fake_service.h"
#include "support/file_tree.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace dovetrail::test {
namespace {

// A fixed moment lets the expected lines be written out literally. The date and time take 19
// characters and two spaces follow, so text starts after 21 characters.
const QDateTime evening(QDate(2026, 12, 15), QTime(23, 47, 18));

// Generation 0 is the file being written, and higher numbers are older files that have been moved
// aside.
QString logPath(const QTemporaryDir& dir, int generation = 0)
{
    return dir.filePath(ActivityLogFile::fileName(generation));
}

QString fileText(const QString& path)
{
    return QString::fromUtf8(readFile(path));
}

// What a FILE* took in, read back.
QByteArray written(std::FILE* file)
{
    // The stream was last written to, and C permits reading it only after a flush or a
    // repositioning. Rewinding also moves back to the first byte, where the report starts.
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[512];
    // A count of zero, at the end or on an error, ends the loop. The last block is usually short,
    // so just n bytes are taken from the buffer.
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, file))
        bytes.append(buffer, qsizetype(n));
    return bytes;
}

TEST(ActivityLogFile, LineCarriesDateAndTimeAndIndentsItsContinuations)
{
    const struct {
        const char* name;
        QString text;
        QString line;
    } cases[] = {
        {"one line", fixedTexts::syncStarted + QStringLiteral("/home/kim/Dovetrail"),
         QStringLiteral("2026-12-15 23:47:18  ") + fixedTexts::syncStarted + QStringLiteral("/home/kim/Dovetrail\n")},
        {"line breaks of every kind", QStringLiteral("a\nb\r\nc\rd"),
         QStringLiteral("2026-12-15 23:47:18  a\n                     b\n                     c\n"
                        "                     d\n")},
        {"empty", QString(), QStringLiteral("2026-12-15 23:47:18  \n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(activityLogFileLine(evening, c.text), c.line) << c.name;
    EXPECT_EQ(activityLogFileLine(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)), QStringLiteral("x")),
              QStringLiteral("2027-01-02 03:04:05  x\n"));
}

TEST(ActivityLogFile, AppendsInOrderAfterWhatAnEarlierRunWrote)
{
    QTemporaryDir dir;
    // Neither "logs" nor "nested" exists yet, so the log has to create both levels.
    const QString folder = dir.filePath(QStringLiteral("logs/nested"));
    {
        // The scope ends the first log before the second one opens the same file, as two runs of
        // the program would.
        ActivityLogFile log(folder);
        log.append(evening, QStringLiteral("first"));
    }
    ActivityLogFile log(folder);
    log.append(evening.addSecs(1), QStringLiteral("second"));
    log.append(evening.addSecs(2), QStringLiteral("third"));
    // This log is still alive when its file is read, so its lines have to be flushed explicitly.
    log.flush();
    EXPECT_EQ(fileText(folder + QStringLiteral("/activity.log")),
              QStringLiteral("2026-12-15 23:47:18  first\n2026-12-15 23:47:19  second\n2026-12-15 23:47:20  third\n"));
}

// Past the limit the file moves aside; the newest lines survive in order across the kept files,
// none of which grows past the limit, and the oldest are dropped.
TEST(ActivityLogFile, RotatesBySizeKeepingTheNewestFiles)
{
    QTemporaryDir dir;
    // Up to 100 bytes a file, with two older files kept beside the current one. A line takes 21 +
    // 8 + 1 = 30 bytes, so three make 90 and a fourth would reach 120.
    const ActivityLogLimits limits{100, 2};
    QStringList lines;
    {
        ActivityLogFile log(dir.path(), limits);
        for (int i = 0; i < 42; ++i) {
            // 21 characters of time, 8 of text and the line break: three lines fill a file.
            const QString text = QStringLiteral("line %1").arg(i, 3, 10, QLatin1Char('0'));
            lines << activityLogFileLine(evening, text);
            log.append(evening, text);
        }
    }
    for (int generation = 0; generation <= 2; ++generation)
        EXPECT_LE(QFileInfo(logPath(dir, generation)).size(), limits.fileBytes) << generation;
    EXPECT_FALSE(QFile::exists(logPath(dir, 3)));
    // The highest generation is the oldest, so joining 2, 1 and 0 gives the lines in the order
    // they were written.
    const QString kept = fileText(logPath(dir, 2)) + fileText(logPath(dir, 1)) + fileText(logPath(dir, 0));
    EXPECT_EQ(kept, lines.mid(lines.size() - 9).join(QString()));
}

TEST(ActivityLogFile, FileAtItsLimitFromAnEarlierRunMovesAsideFirst)
{
    QTemporaryDir dir;
    // The file is exactly as long as the limit allows, so there is no room for even one more line.
    // Rotation has to look at the size found on disk, not just at what this run has written.
    writeFile(logPath(dir), QByteArray(100, 'x'));
    {
        ActivityLogFile log(dir.path(), {100, 4});
        log.append(evening, QStringLiteral("new"));
    }
    EXPECT_EQ(readFile(logPath(dir, 1)), QByteArray(100, 'x'));
    EXPECT_EQ(fileText(logPath(dir)), QStringLiteral("2026-12-15 23:47:18  new\n"));
}

#ifdef Q_OS_UNIX
// The mask keeps the permission, set-id and sticky bits and drops the file type. A failed stat
// gives -1, which equals no mode, so a missing file fails the comparison.
int modeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// The lines name the member's files: the folder and every file of the log are the user's alone,
// those an earlier run left wider too.
TEST(ActivityLogFile, FolderAndFilesAreTheUsersAlone)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made"));
    const QString earlier = dir.filePath(QStringLiteral("earlier"));
    writeFile(earlier + QStringLiteral("/activity.log"), "old\n");
    // The wide modes are set explicitly, so that the starting point does not depend on the umask
    // or on how the helper creates files.
    ASSERT_EQ(::chmod(QFile::encodeName(earlier).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(earlier + QStringLiteral("/activity.log")).constData(), 0644), 0);
    // Under this umask new folders and files would normally be open to other users for reading, so
    // 0700 and 0600 must come from the log itself. The umask belongs to the whole process and is
    // put back at the end. The checks in between are non-fatal, so a failure still reaches that
    // call.
    const mode_t mask = ::umask(022);
    for (const QString& folder : {made, earlier}) {
        {
            // A line here takes 21 + 17 + 1 = 39 bytes, so two fit into 100. Ten lines therefore
            // rotate often enough to fill generations 0 to 2, and the modes of moved files are
            // checked too.
            ActivityLogFile log(folder, {100, 2});
            for (int i = 0; i < 10; ++i)
                log.append(evening, QStringLiteral("line %1 of the log").arg(i));
        }
        EXPECT_EQ(modeOf(folder), 0700) << qPrintable(folder);
        for (int generation = 0; generation <= 2; ++generation)
            EXPECT_EQ(modeOf(QDir(folder).filePath(ActivityLogFile::fileName(generation))), 0600)
                << qPrintable(folder) << " " << generation;
    }
    ::umask(mask);
}
#endif

// A folder that cannot be made (a file stands in its place) is reported once, the lines are
// left out without a failure, and writing picks up again once the folder can be made.
TEST(ActivityLogFile, UnwritableFolderIsReportedOnceAndSkipped)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    writeFile(folder, "in the way");
    // Collects the log's own complaints in an anonymous file, so the test can count them
    // afterwards.
    std::FILE* diagnostics = std::tmpfile();
    ASSERT_NE(diagnostics, nullptr);
    {
        ActivityLogFile log(folder, {}, diagnostics);
        for (int i = 0; i < 3; ++i)
            log.append(evening, QStringLiteral("lost"));
        // Flushing while the obstacle is still in place settles the three lost lines, before
        // removing it makes the folder possible again.
        log.flush();
        ASSERT_TRUE(QFile::remove(folder));
        log.append(evening, QStringLiteral("kept"));
    }
    const QByteArray report = written(diagnostics);
    std::fclose(diagnostics);
    // Three appends and a flush failed, yet the complaint appears once.
    EXPECT_EQ(report.count("Dovetrail: the activity log file"), 1) << report.toStdString();
    EXPECT_TRUE(report.contains("activity.log")) << report.toStdString();
    EXPECT_EQ(fileText(folder + QStringLiteral("/activity.log")), QStringLiteral("2026-12-15 23:47:18  kept\n"));
}

// A controller whose log file lies in its own temporary folder.
struct LoggingHome {
    // Replaces the controller that TestHome made with one whose services differ in the log
    // directory alone. References to the controller must be taken after this. The folder is
    // declared after the TestHome in the tests and so goes first, which is why they reset t.home
    // themselves before they finish.
    explicit LoggingHome(TestHome& t)
    {
        HomeServices services = t.services();
        services.logDirectory = folder.path();
        t.home = std::make_unique<DesktopHomeState>(services);
    }
    QString text() const { return fileText(folder.filePath(ActivityLogFile::fileName(0))); }

    QTemporaryDir folder;
};

TEST(ActivityLogFile, ControllerWritesLinesAndMarkedNoticesOnceUntilDisposed)
{
    TestHome t;
    LoggingHome logging(t);
    DesktopHomeState& home = *t.home;
    home.log(fixedTexts::syncStarted + QStringLiteral("/home/kim/Dovetrail"));
    t.now = t.now.addSecs(7);
    home.showUserMessage(QStringLiteral("notice only"));
    home.showUserMessage(QStringLiteral("notice and line"), true);
    home.dispose();
    home.log(QStringLiteral("after dispose"));
    home.showUserMessage(QStringLiteral("notice after dispose"));
    const QStringList page = activityLines(home);
    const QList<bool> notices = noticeFlags(home);
    const QString status = home.folder().folderStatusMessage;
    t.home.reset();

    // The page shows each notice once, marked, as the file does; only the one logged to the
    // activity becomes the status line.
    EXPECT_EQ(page, (QStringList{QStringLiteral("09:05  notice and line"), QStringLiteral("09:05  notice only"),
                                 QStringLiteral("09:05  ") + fixedTexts::syncStarted + QStringLiteral("/home/kim/Dovetrail")}));
    EXPECT_EQ(notices, (QList<bool>{true, true, false}));
    EXPECT_EQ(status, QStringLiteral("notice and line"));

    EXPECT_EQ(logging.text(), QStringLiteral("2026-03-01 09:05:00  ") + fixedTexts::syncStarted + QStringLiteral("/home/kim/Dovetrail\n2026-03-01 09:05:07  ") + fixedTexts::noticeMark + QStringLiteral("notice only\n2026-03-01 09:05:07  ") + fixedTexts::noticeMark + QStringLiteral("notice and line\n"));
}

// The log file takes what the activity page and the notices show and nothing else: after a
// sign-in with a known password, token and API key and a failing listing and sign-in, none of
// the three is in any file of the log folder.
TEST(ActivityLogFile, HoldsNoPasswordTokenOrApiKey)
{
    const QString password = QStringLiteral("pw-Log-Secret-4Kd");
    const QString token = QStringLiteral("token-Log-Secret-81Wq");
    const QString apiKey = QStringLiteral("key-Log-Secret-27Vn");
    FakeService service;
    const qint64 kim = service.addMember(QStringLiteral("kim"), password);
    service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
    service.edit([&](FakeModel& model) {
        model.apiKey = apiKey;
        model.members.front().token = token;
    });
    TestHome t(service);
    LoggingHome logging(t);
    DesktopHomeState& home = *t.home;
    home.apiBaseUrlInput.setText(service.baseUrl());
    home.apiKeyInput.setText(apiKey);
    home.loginIdInput.setText(QStringLiteral("kim"));
    home.passwordInput.setText(password);

    runTask(home.login());
    ASSERT_EQ(home.session().apiToken, token) << activityLines(home).join(u'\n').toStdString();
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/groups"), {Fault::Kind::Status, 500});
    runTask(home.refreshGroups());
    service.injectFault(QStringLiteral("POST"), QStringLiteral("/auth/login"), {Fault::Kind::DropConnection});
    runTask(home.login());
    const qsizetype shown = home.activityLog().size();
    t.home.reset();

    // What was written is what the activity page shows, notices included, one a line.
    const QString text = logging.text();
    EXPECT_TRUE(text.contains(QStringLiteral("  ") + fixedTexts::groupsFailed)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  ") + fixedTexts::noticeMark)) << text.toStdString();
    EXPECT_EQ(text.count(u'\n'), shown) << text.toStdString();
    QDirIterator files(logging.folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        ++count;
        const QByteArray bytes = readFile(path);
        for (const QString& secret : {password, token, apiKey}) {
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString() << " in " << path.toStdString();
            EXPECT_FALSE(path.contains(secret)) << path.toStdString();
        }
    }
    EXPECT_EQ(count, 1);
}

}
}
