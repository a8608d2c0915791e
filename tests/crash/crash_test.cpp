// Kills a program at random points of a download or a manifest save and checks what it leaves:
// every file is a whole version, old or new; the manifest reads or is absent; the preference
// store opens as it was.
#include "core/credential_protector.h"
#include "core/preference_store.h"
#include "crash_content.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

namespace dovetrail::test {
namespace {

using namespace std::chrono_literals;

constexpr int rounds = 50;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CrashSafety : public testing::Test {
protected:
    // Starts the child at the next version, lets it work for a random time once it has begun
    // and kills it; returns the versions it started.
    void runAndKill(const QString& mode, std::chrono::milliseconds longest)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(DOVETRAIL_CRASH_CHILD), {mode, work.path(), QString::number(next)});
        ASSERT_TRUE(child.waitForStarted(30000));
        // Startup is not what is under test: wait for the first version to begin.
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(60000)) << "the child did not start a version";
        std::this_thread::sleep_for(std::chrono::milliseconds(
            std::uniform_int_distribution<long>(0, long(longest.count()))(random)));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(30000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended before it was killed";
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("version ")) {
                const qint64 version = line.mid(8).toLongLong();
                started.insert(version);
                next = std::max(next, version + 1);
            }
        }
    }

    QString folder() const { return work.filePath(QStringLiteral("folder")); }
    QString manifestPath() const { return folder() + QStringLiteral("/.dovetrail/manifest.json"); }

    // Opens as it is (a damaged store would be moved aside and replaced) and holds a version
    // the child started, or nothing yet.
    void expectStoreOpens()
    {
        const QString path = work.filePath(QStringLiteral("preferences.sqlite3"));
        std::shared_ptr<PreferenceStore> store;
        ASSERT_NO_THROW(store = PreferenceStore::open(path, platformCredentialProtector(work.path())));
        EXPECT_TRUE(QDir(work.path()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty()) << "the store was damaged";
        const std::optional<qint64> version = store->getInt(QStringLiteral("crash_version"));
        if (version)
            EXPECT_TRUE(started.contains(*version)) << *version;
        // Each value is written on its own, so a kill between the two leaves only the first; a
        // stored credential must still unseal.
        if (store->getString(QStringLiteral("api_token"))) {
            const std::optional<QString> token = store->getCredential(QStringLiteral("api_token"));
            ASSERT_TRUE(token.has_value()) << "a stored credential no longer unseals";
            EXPECT_TRUE(started.contains(token->mid(6).toLongLong())) << token->toStdString();
        }
    }

    // Anything in the folder outside the metadata directory, by relative path.
    QStringList userFiles() const
    {
        QStringList files;
        QDirIterator it(folder(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(folder()).relativeFilePath(it.next());
            if (!relative.startsWith(QStringLiteral(".dovetrail/")))
                files << relative;
        }
        return files;
    }

    QTemporaryDir work;
    std::mt19937 random{20260301};
    qint64 next = 1;
    std::set<qint64> started;
};

TEST_F(CrashSafety, KilledDownloadsLeaveOldOrNewFiles)
{
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        runAndKill(QStringLiteral("download"), 1200ms);
        if (HasFatalFailure())
            return;
        for (const QString& name : userFiles()) {
            ASSERT_TRUE(crashFileNames.contains(name)) << "a file that is no download: " << name.toStdString();
            const std::optional<qint64> version = crashFileVersion(name, readAll(folder() + u'/' + name));
            ASSERT_TRUE(version.has_value()) << name.toStdString() << " is not a whole version";
            EXPECT_TRUE(started.contains(*version)) << name.toStdString() << " " << *version;
        }
        if (QFile::exists(manifestPath()))
            EXPECT_NO_THROW(decodeLocalSyncManifest(readAll(manifestPath())));
        expectStoreOpens();
    }
    // The kills landed at different points: many versions were started, and the files moved on.
    EXPECT_GT(started.size(), std::size_t(rounds));
    EXPECT_EQ(userFiles().size(), crashFileNames.size());
}

TEST_F(CrashSafety, KilledManifestSavesLeaveTheOldOrTheNewManifest)
{
    std::set<qint64> seen;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        runAndKill(QStringLiteral("manifest"), 600ms);
        if (HasFatalFailure())
            return;
        if (QFile::exists(manifestPath())) {
            LocalSyncManifest manifest;
            ASSERT_NO_THROW(manifest = decodeLocalSyncManifest(readAll(manifestPath())));
            ASSERT_FALSE(manifest.empty());
            const qint64 version = manifest.entries().front().second.section(u':', 0, 0).toLongLong();
            EXPECT_TRUE(started.contains(version)) << version;
            EXPECT_TRUE(manifest == crashManifest(version)) << "version " << version << " is not whole";
            seen.insert(version);
        }
        EXPECT_TRUE(userFiles().isEmpty()) << userFiles().join(u' ').toStdString();
        expectStoreOpens();
    }
    // Some saves finished between kills even on a loaded machine, so the rounds saw the manifest move on.
    EXPECT_GE(seen.size(), std::size_t(5));
}

}
}
