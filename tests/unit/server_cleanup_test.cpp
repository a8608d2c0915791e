#include "core/fixed_texts.h"
#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "support/file_tree.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"
#ifndef Q_OS_WIN
#include "support/without_file_override.h"
#endif
#include "sync/default_folders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

// docs/b.txt as the service names it, on every platform, and with the other separator.
const QString docsB = QStringLiteral("docs\\b.txt");
// Names the same file to a reader but is another path to the clean-up, which compares text.
const QString slashDocsB = QStringLiteral("docs/b.txt");

// An owner of a group with a registered sync folder, and a local folder holding a.txt and docs/b.txt.
class ServerCleanup : public testing::Test {
protected:
    ServerCleanup()
    {
        kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        lee = service.addMember(QStringLiteral("lee"), QStringLiteral("pw"));
        const qint64 group = service.addGroup(QStringLiteral("Team"),
                                              {{kim, QStringLiteral("owner")}, {lee, QStringLiteral("member")}});
        DesktopHomeState& home = state();
        enterGroupFolder(home, service, kim, group, folderId);
        testAccess(home).folder().localFolderPath = dir.path();
        testAccess(home).group().groupMembers = {{kim, QStringLiteral(" Owner ")}, {lee, QStringLiteral("member")}};
        writeFile(dir.filePath(QStringLiteral("a.txt")), "alpha");
        writeFile(dir.filePath(QStringLiteral("docs/b.txt")), "bravo");
        t.view.confirmationAnswer = true;
    }

    DesktopHomeState& state() { return *t.home; }
    qint64 addRemote(const QString& relPath, qint64 uploader = 0)
    {
        return service.addFile(folderId, relPath, uploader ? uploader : kim, "x");
    }
    QStringList remotePaths() const
    {
        QStringList paths;
        for (const FakeFile& file : service.model().files)
            paths << file.relativePath;
        return paths;
    }
    std::vector<RecordedRequest> deletions() const
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : service.requests()) {
            if (request.method == QStringLiteral("DELETE"))
                found.push_back(request);
        }
        return found;
    }
    QString log() const { return activityLines(*t.home).join(u'\n'); }
    void clean() { runTask(state().cleanRemoteFilesMissingLocally()); }

    static constexpr qint64 folderId = 50;
    FakeService service;
    qint64 kim = 0;
    qint64 lee = 0;
    QTemporaryDir dir;
    // Holds a reference to the service, so it must be declared after it.
    TestHome t{service};
};

TEST_F(ServerCleanup, DeletesWhatIsNotLocalWhoeverUploadedIt)
{
    addRemote(QStringLiteral("a.txt"));
    const qint64 old = addRemote(QStringLiteral("old.txt"), lee);
    addRemote(docsB);
    addRemote(QStringLiteral("gone/c.txt"));
    clean();

    EXPECT_EQ(remotePaths(), (QStringList{"a.txt", docsB}));
    ASSERT_EQ(t.view.confirmations.size(), 1u);
    const ConfirmationRequest& asked = t.view.confirmations[0];
    EXPECT_EQ(asked.title, fixedTexts::cleanupTitle);
    EXPECT_EQ(asked.message, fixedTexts::cleanupQuestion);
    EXPECT_EQ(asked.cancelLabel, fixedTexts::cancelChoice);
    EXPECT_EQ(asked.confirmLabel, fixedTexts::cleanupChoice);

    const auto deleted = deletions();
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[0].path, QStringLiteral("/sync/files/%1").arg(old));
    EXPECT_EQ(deleted[0].query, (std::vector<std::pair<QString, QString>>{{"member_id", QString::number(kim)}}));
    EXPECT_TRUE(deleted[0].header(QStringLiteral("Authorization")).has_value());

    const QStringList lines = activityLines(state());
    EXPECT_EQ(lines.value(0), QStringLiteral("09:05  ") + fixedTexts::cleanupDone.arg(2));
    EXPECT_EQ(lines.value(1), QStringLiteral("09:05  ") + fixedTexts::cleanupDeleted.arg(2));
    // Only deletions: the local files stay and the server list is not refreshed.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.txt"))));
    EXPECT_TRUE(state().folder().remoteFiles.empty());
    EXPECT_EQ(state().folder().localFiles.size(), 2u);
}

// Relative paths compare as exact text: another separator, another case or a blank is another
// path; but a file the folder holds under the name a download gives a server path ("a.txt " as
// "a.txt") is that server file's.
TEST_F(ServerCleanup, MatchesRelativePathsExactly)
{
    struct Case {
        const char* name;
        QStringList onServer;
        QStringList kept;
    };
    const std::vector<Case> cases{
        {"nothing missing", {"a.txt", docsB}, {"a.txt", docsB}},
        {"separator and case", {slashDocsB, docsB, "DOCS\\b.txt", "A.txt"}, {docsB}},
        {"held under its safe name", {"a.txt ", "b?.txt"}, {"a.txt "}},
        {"blank paths", {"", "   ", "a.txt"}, {"a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.edit([](FakeModel& model) { model.files.clear(); });
        for (const QString& path : c.onServer)
            addRemote(path);
        testAccess(state()).activityLog().clear();
        clean();
        EXPECT_EQ(remotePaths(), c.kept);
        const qsizetype count = c.onServer.size() - c.kept.size();
        EXPECT_EQ(activityLines(state()).value(0), (QStringLiteral("09:05  ") + fixedTexts::cleanupDone).arg(count));
        EXPECT_EQ(activityLines(state()).contains((QStringLiteral("09:05  ") + fixedTexts::cleanupDeleted).arg(count)), count > 0)
            << log().toStdString();
    }
}

TEST_F(ServerCleanup, RefusedOrCancelledDeletesNothing)
{
    addRemote(QStringLiteral("old.txt"));

    testAccess(state()).group().groupMembers = {{kim, QStringLiteral("member")}};
    clean();
    EXPECT_EQ(activityLines(state()).value(0), QStringLiteral("09:05  ") + fixedTexts::cleanupNotAllowed);
    EXPECT_TRUE(t.view.confirmations.empty());

    testAccess(state()).group().groupMembers = {{kim, QStringLiteral("manager")}};
    t.view.confirmationAnswer = false;
    clean();
    EXPECT_EQ(activityLines(state()).value(0), QStringLiteral("09:05  ") + fixedTexts::cleanupCancelled);
    EXPECT_EQ(t.view.confirmations.size(), 1u);

    // Without screens there is nobody to say yes.
    HomeServices headless = t.services();
    headless.view = nullptr;
    DesktopHomeState home(headless);
    testAccess(home).session().memberId = kim;
    testAccess(home).group().groupMembers = testAccess(state()).group().groupMembers;
    runTask(home.cleanRemoteFilesMissingLocally());
    EXPECT_EQ(activityLines(home).value(0), QStringLiteral("09:05  ") + fixedTexts::cleanupCancelled);

    EXPECT_TRUE(deletions().empty());
    EXPECT_EQ(remotePaths(), QStringList{"old.txt"});
}

TEST_F(ServerCleanup, RefusedDeletionIsLoggedAndTheRestGoesOn)
{
    const qint64 first = addRemote(QStringLiteral("one.txt"));
    addRemote(QStringLiteral("two.txt"));
    service.injectFault(QStringLiteral("DELETE"), QStringLiteral("/sync/files/%1").arg(first),
                        {Fault::Kind::Status, 500, R"({"detail": "storage offline"})"});
    clean();
    EXPECT_EQ(remotePaths(), QStringList{"one.txt"});
    EXPECT_TRUE(activityLines(state()).contains(QStringLiteral("09:05  ") + fixedTexts::deleteFailed + QStringLiteral("one.txt storage offline")));
    EXPECT_EQ(activityLines(state()).value(0), QStringLiteral("09:05  ") + fixedTexts::cleanupDone.arg(1));
}

// A failed listing, a listing of the wrong shape or a lost connection ends the clean-up; what was
// deleted before stays deleted, and the count reported is 0.
TEST_F(ServerCleanup, RequestFailuresEndTheCleanupWithZero)
{
    struct Case {
        const char* name;
        bool secondDeleteFails;  // otherwise the listing fails
        Fault fault;
        QString line;
        QStringList left;
    };
    const std::vector<Case> cases{
        {"listing refused", false, {Fault::Kind::Status, 500, R"({"detail": "listing down"})"},
         fixedTexts::cleanupFailed + QStringLiteral("listing down"), {"one.txt", "two.txt"}},
        {"item not an object", false, {Fault::Kind::Status, 200, R"([{"id": 1, "relative_path": "x"}, 7])"},
         fixedTexts::cleanupFailed + QStringLiteral("FormatException: a file listing item is not a JSON object"), {"one.txt", "two.txt"}},
        {"connection dropped", true, {Fault::Kind::DropConnection}, fixedTexts::cleanupFailed, {"two.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.edit([](FakeModel& model) { model.files.clear(); });
        service.clearFaults();
        addRemote(QStringLiteral("one.txt"));
        const qint64 second = addRemote(QStringLiteral("two.txt"));
        if (c.secondDeleteFails)
            service.injectFault(QStringLiteral("DELETE"), QStringLiteral("/sync/files/%1").arg(second), c.fault);
        else
            service.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), c.fault);
        testAccess(state()).activityLog().clear();
        const auto local = runTask(testAccess(state()).scanFolder());
        EXPECT_EQ(runTask(testAccess(state()).deleteRemoteFilesMissingLocally(testAccess(state()).syncContext(), local)), std::nullopt);
        EXPECT_TRUE(activityLines(state()).value(0).startsWith(QStringLiteral("09:05  ") + c.line))
            << activityLines(state()).value(0).toStdString();
        EXPECT_FALSE(log().contains(QRegularExpression(QRegularExpression::escape(fixedTexts::cleanupDeleted.section(u'%', 0, 0)) + QStringLiteral("\\d"))));
        EXPECT_EQ(remotePaths(), c.left);
    }
}

TEST_F(ServerCleanup, WithoutServerFolderOrLocalFolderNothingIsDeleted)
{
    addRemote(QStringLiteral("old.txt"));
    testAccess(state()).group().syncFolderId.reset();
    clean();
    EXPECT_EQ(activityLines(state()).value(0), QStringLiteral("09:05  ") + fixedTexts::cleanupDone.arg(0));
    EXPECT_TRUE(activityLines(state()).contains(QStringLiteral("09:05  ") + fixedTexts::cleanupNoSignIn));

    testAccess(state()).group().syncFolderId = folderId;
    testAccess(state()).folder().localFolderPath = QString();
    service.clearRequests();
    EXPECT_EQ(runTask(testAccess(state()).deleteRemoteFilesMissingLocally(testAccess(state()).syncContext(), {})), 0);
    EXPECT_EQ(activityLines(state()).value(0), QStringLiteral("09:05  ") + fixedTexts::cleanupNoFolder);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(remotePaths(), QStringList{"old.txt"});
}

// Files the scan could not see are not missing: an unplugged drive or a closed directory must not
// take every member's server copies with it.
TEST_F(ServerCleanup, AFolderNotReadWholeDeletesNothing)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a directory made unreadable with chmod, and root's file override dropped: Linux only";
#else
    addRemote(QStringLiteral("a.txt"));
    addRemote(docsB);
    addRemote(QStringLiteral("old.txt"));
    const QStringList before = remotePaths();
    const QByteArray docs = QFile::encodeName(dir.filePath(QStringLiteral("docs")));
    const QString stopped = QStringLiteral("09:05  ") + fixedTexts::cleanupStoppedUnread;

    {
        SCOPED_TRACE("a directory that cannot be read");
        ASSERT_EQ(chmod(docs.constData(), 0), 0);
        {
            AsUserEverywhere asUser;
            clean();
        }
        chmod(docs.constData(), 0700);
        // Stopped short, the clean-up completed nothing.
        EXPECT_EQ(activityLines(state()).value(0), stopped) << log().toStdString();
        EXPECT_FALSE(log().contains(fixedTexts::cleanupDeleted.section(u'%', 0, 0)));
    }
    {
        SCOPED_TRACE("the folder is gone");
        testAccess(state()).activityLog().clear();
        testAccess(state()).folder().localFolderPath = dir.filePath(QStringLiteral("unplugged"));
        clean();
        // Stopped short, the clean-up completed nothing.
        EXPECT_EQ(activityLines(state()).value(0), stopped) << log().toStdString();
        EXPECT_FALSE(log().contains(fixedTexts::cleanupDeleted.section(u'%', 0, 0)));
    }
    EXPECT_TRUE(deletions().empty());
    EXPECT_EQ(remotePaths(), before);
#endif
}

}
}
