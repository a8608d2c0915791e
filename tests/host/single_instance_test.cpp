#include "single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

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
    EXPECT_NE(singleInstanceServerName(QStringLiteral("dovetrail-desktop"), QStringLiteral("kim"), QString()),
              singleInstanceServerName(QStringLiteral("dovetrail-desktop"), QStringLiteral("lee"), QString()));
}

class SingleInstanceClaim : public testing::Test {
protected:
    QString serverName() const { return folder.filePath(QStringLiteral("dovetrail-desktop-1000")); }

    QTemporaryDir folder;
};

TEST_F(SingleInstanceClaim, SecondStartActivatesTheFirstAndStandsDown)
{
    SingleInstance first(serverName());
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_TRUE(first.claim());

    SingleInstance second(serverName());
    EXPECT_FALSE(second.claim());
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
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(serverName()));

    SingleInstance instance(serverName());
    int activations = 0;
    QObject::connect(&instance, &SingleInstance::activationRequested, [&] { ++activations; });
    EXPECT_TRUE(instance.claim());
    SingleInstance later(serverName());
    EXPECT_FALSE(later.claim());
    QTRY_COMPARE_WITH_TIMEOUT(activations, 1, 30000);
}

TEST_F(SingleInstanceClaim, AnUnusableSocketPlaceStillLetsTheProgramRun)
{
    SingleInstance instance(folder.filePath(QStringLiteral("missing/folder/dovetrail-desktop-1000")));
    EXPECT_TRUE(instance.claim());
}

}
}
