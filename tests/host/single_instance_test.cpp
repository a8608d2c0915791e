/*
 * Checks how the program keeps to one running instance per user through a local socket. The first
 * tests cover the choice of socket name and of a private folder for it; the rest claim real
 * sockets in a temporary folder, with several SingleInstance objects in one process standing for
 * separate starts. A claim that finds a living instance returns false and makes that instance emit
 * activationRequested, which arrives through the event loop.
 */
#include "single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace dovetrail::test {
namespace {

TEST(SingleInstanceName, SeparatesUsersAndProgramsInsideTheRuntimeFolder)
{
    const QString desktop = singleInstanceServerName(QStringLiteral("dovetrail-desktop"), QStringLiteral("1000"),
                                                     QStringLiteral("/run/user/1000"));
    EXPECT_EQ(desktop, QStringLiteral("/run/user/1000/dovetrail-desktop-1000"));
    EXPECT_NE(desktop, singleInstanceServerName(QStringLiteral("dovetrail-sandbox"), QStringLiteral("1000"),
                                                QStringLiteral("/run/user/1000")));
    // Without a runtime folder (Windows' pipe names are global) the user's key keeps them apart.
    EXPECT_EQ(singleInstanceServerName(QStringLiteral("dovetrail-desktop"), QStringLiteral("kim"), QString()),
              QStringLiteral("dovetrail-desktop-kim"));
    // With no folder in the name, the user key is the only part that differs between two users of
    // the same program.
    EXPECT_NE(singleInstanceServerName(QStringLiteral("dovetrail-desktop"), QStringLiteral("kim"), QString()),
              singleInstanceServerName(QStringLiteral("dovetrail-desktop"), QStringLiteral("lee"), QString()));
}

// Without a runtime folder the socket goes into a folder only the user can enter: made so, or made
// so again when it is the user's; never a link, a file or another user's folder, where someone
// else could have put a socket of theirs.
TEST(SingleInstanceName, PrivateFolderWithoutARuntimeFolder)
{
    // The folder name carries the user's id, so the expected path has to be built from the id the
    // test runs under.
    const QString own = QStringLiteral("dovetrail-") + QString::number(::getuid());
    struct Case {
        const char* name;
        std::function<void(const QString& path)> prepare;
        bool usable;
        // Only root can give a folder to another user.
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"none yet", [](const QString&) {}, true},
        {"the user's, made wider", [](const QString& path) {
             // An ASSERT inside these lambdas leaves only the lambda, not the test; the loop would
             // still go on to check the folder.
             ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0777), 0);
             // The umask trims the mode given to mkdir, for example 0777 to 0755 under a umask of
             // 022. The chmod sets the wide mode regardless, so the later check for 0700 proves
             // that the folder was narrowed.
             ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
         }, true},
        {"a link to the user's folder", [](const QString& path) {
             // The target would pass every check on its own: right owner, mode 0700. Only the link
             // in front of it makes the place unusable.
             ASSERT_EQ(::mkdir(QFile::encodeName(path + QStringLiteral("-target")).constData(), 0700), 0);
             ASSERT_TRUE(QFile::link(path + QStringLiteral("-target"), path));
         }, false},
        {"a file", [](const QString& path) { ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly)); }, false},
        {"another user's", [](const QString& path) {
             ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0777), 0);
             // 4242 only has to be an id other than the one running the test; no such account
             // needs to exist.
             ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
         }, false, true},
    };
    for (const Case& c : cases) {
        // Without root the chown in this case would fail and be reported as an error of the test.
        if (c.needsRoot && ::getuid() != 0)
            continue;
        // A new parent for each case, so nothing that one case leaves at the path meets the next.
        QTemporaryDir parent;
        const QString path = parent.filePath(own);
        c.prepare(path);
        const QString folder = privateSocketFolder(parent.path());
        if (!c.usable) {
            // An empty string is the answer for "no usable folder"; SingleInstance accepts it as a
            // name, as the test after this one shows.
            EXPECT_EQ(folder, QString()) << c.name;
            continue;
        }
        EXPECT_EQ(folder, path) << c.name;
        struct stat status {};
        // lstat does not follow links, so a link to a proper folder would fail the check below
        // instead of passing as its target.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << c.name;
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << c.name;
        // The mask 07777 also covers the set-id and sticky bits, so the mode has to be exactly
        // 0700 with none of them set.
        EXPECT_EQ(status.st_mode & 07777, 0700u) << c.name;
        EXPECT_EQ(status.st_uid, ::getuid()) << c.name;
    }
}

TEST(SingleInstanceName, NoPlaceOfTheUsersOwnLetsTheProgramRunAlone)
{
    // The empty name is what privateSocketFolder's refusal leads to: claim() then returns true and
    // the program starts without the protection of a single instance.
    SingleInstance instance{QString()};
    EXPECT_TRUE(instance.claim());
}

class SingleInstanceClaim : public testing::Test {
protected:
    QString serverName() const { return folder.filePath(QStringLiteral("dovetrail-desktop-1000")); }

    // Each test gets its own folder, so the fixed server name never meets a socket of another test
    // or of an installed program.
    QTemporaryDir folder;
};

TEST_F(SingleInstanceClaim, SecondStartActivatesTheFirstAndStandsDown)
{
    SingleInstance first(serverName());
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    // The first claim must hold before the second object tries, since whoever claims first becomes
    // the running instance.
    ASSERT_TRUE(first.claim());

    SingleInstance second(serverName());
    EXPECT_FALSE(second.claim());
    // The activation comes in while events are processed, so the macro runs the event loop until
    // the count fits or 30 seconds have passed.
    QTRY_COMPARE_WITH_TIMEOUT(activations, 1, 30000);

    // The first keeps answering: a third start is turned away as well.
    SingleInstance third(serverName());
    EXPECT_FALSE(third.claim());
    QTRY_COMPARE_WITH_TIMEOUT(activations, 2, 30000);
}

TEST_F(SingleInstanceClaim, SocketLeftByAKilledInstanceIsTakenOver)
{
    // What a killed instance leaves: a bound socket file that nobody listens on any more.
    const QByteArray path = QFile::encodeName(serverName());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly smaller, so that one zero byte from the initialised address remains after the path
    // as its terminator.
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), path.size());
    // Binding creates the socket file, and closing the descriptor does not remove it. As listen
    // was never called, connecting to it is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(serverName()));

    SingleInstance instance(serverName());
    int activations = 0;
    QObject::connect(&instance, &SingleInstance::activationRequested, [&] { ++activations; });
    // True alone would not prove the takeover, because claim() also returns true when no socket
    // can be made. The later start that is turned away and the activation it causes show that this
    // instance really listens.
    EXPECT_TRUE(instance.claim());
    SingleInstance later(serverName());
    EXPECT_FALSE(later.claim());
    QTRY_COMPARE_WITH_TIMEOUT(activations, 1, 30000);
}

TEST_F(SingleInstanceClaim, AnUnusableSocketPlaceStillLetsTheProgramRun)
{
    // The parent folders do not exist, so the socket cannot be created there. Failing to guard
    // against a second instance must not keep the program from starting.
    SingleInstance instance(folder.filePath(QStringLiteral("missing/folder/dovetrail-desktop-1000")));
    EXPECT_TRUE(instance.claim());
}

}
}
