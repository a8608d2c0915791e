// Kills a program at random points of a download or a manifest save and checks what it leaves:
// every file is a whole version, old or new, and every local edit is at its path or in a
// conflict copy; the manifest reads or is absent; the preference store opens as it was.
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

#include <algorithm>
#include <chrono>
#include <optional>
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
    // Starts the child at the next version and kills it at a random time once it has begun that
    // many versions; records the versions it started and, in finished, the last one it finished
    // (the one before the last it began), if any. Waiting for a finished version in some rounds,
    // rather than hoping the random time covers one, makes the rounds move the files on however
    // slow the machine is; the other rounds kill the child in its first version, where it clears
    // away what the last kill left.
    void runAndKill(const QString& mode, std::chrono::milliseconds longest, int versionsBegun)
    {
        finished.reset();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(DOVETRAIL_CRASH_CHILD), {mode, work.path(), QString::number(next)});
        ASSERT_TRUE(child.waitForStarted(30000));
        QList<QByteArray> lines;
        const auto begun = [&lines] {
            return std::count_if(lines.begin(), lines.end(), [](const QByteArray& line) { return line.startsWith("version "); });
        };
        while (begun() < versionsBegun) {
            if (!child.canReadLine())
                ASSERT_TRUE(child.waitForReadyRead(120000)) << "the child did not begin version " << begun() + 1;
            while (child.canReadLine())
                lines << child.readLine().trimmed();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(
            std::uniform_int_distribution<long>(0, long(longest.count()))(random)));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(30000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended before it was killed";
        lines += child.readAllStandardOutput().split('\n');
        std::optional<qint64> lastBegun;
        for (const QByteArray& line : lines) {
            if (line.startsWith("version ")) {
                const qint64 version = line.mid(8).toLongLong();
                if (lastBegun)
                    finished = lastBegun;
                lastBegun = version;
                started.insert(version);
                next = std::max(next, version + 1);
            } else if (line.startsWith("edit ")) {
                const QList<QByteArray> parts = line.split(' ');
                pendingEdits.insert({QString::fromUtf8(parts.value(2)), parts.value(1).toLongLong()});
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

    // Checks every file of the folder: a server file holds a whole version or a whole edit, and
    // any other file is a conflict copy of one, holding the same; every edit the child reported
    // is at its path or in a copy. A server file at its path holds the last finished version or
    // a later one, or an edit made after it. Checked copies are removed, so the folder does not
    // grow round by round, unless their file is missing: a kill between the two renames of a
    // download.
    void checkFiles()
    {
        std::set<std::pair<QString, qint64>> inPlace;
        std::set<std::pair<QString, qint64>> inCopies;
        for (const QString& relative : userFiles()) {
            const bool isCopy = !crashFileNames.contains(relative);
            const QString name = isCopy ? crashCopyOriginal(relative).value_or(QString()) : relative;
            ASSERT_FALSE(name.isEmpty()) << "a file that is no download and no conflict copy: " << relative.toStdString();
            const QByteArray bytes = readAll(folder() + u'/' + relative);
            const std::optional<qint64> version = crashFileVersion(name, bytes);
            const std::optional<qint64> edit = crashEditVersion(name, bytes);
            ASSERT_TRUE(version || edit) << relative.toStdString() << " is not a whole version or edit";
            EXPECT_TRUE(started.contains(version ? *version : *edit)) << relative.toStdString();
            if (!isCopy && finished)
                EXPECT_TRUE(version ? *version >= *finished : *edit > *finished)
                    << relative.toStdString() << " did not move on to version " << *finished;
            if (edit)
                (isCopy ? inCopies : inPlace).insert({name, *edit});
            if (isCopy) {
                ++copiesSeen;
                if (QFile::exists(folder() + u'/' + name))
                    QFile::remove(folder() + u'/' + relative);
            }
        }
        for (const auto& [name, version] : pendingEdits)
            EXPECT_TRUE(inPlace.contains({name, version}) || inCopies.contains({name, version}))
                << "the edit " << version << " of " << name.toStdString() << " is lost";
        // An edit still at its path is kept aside by a later download.
        pendingEdits = inPlace;
    }

    // Each server file is at its path, or after a kill between the renames, in a copy.
    void expectEveryFileSomewhere()
    {
        const QStringList files = userFiles();
        for (const QString& name : crashFileNames)
            EXPECT_TRUE(files.contains(name) || std::any_of(files.begin(), files.end(), [&](const QString& file) {
                            return crashCopyOriginal(file) == name;
                        }))
                << name.toStdString();
    }

    void killDownloadsRepeatedly(const QString& mode)
    {
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            runAndKill(mode, 1200ms, 1 + round % 2);
            if (HasFatalFailure())
                return;
            checkFiles();
            if (HasFatalFailure())
                return;
            if (QFile::exists(manifestPath()))
                EXPECT_NO_THROW(decodeLocalSyncManifest(readAll(manifestPath())));
            expectStoreOpens();
        }
        expectEveryFileSomewhere();
    }

    QTemporaryDir work;
    std::mt19937 random{20260301};
    // Edits the child reported and no check has found in a conflict copy yet.
    std::set<std::pair<QString, qint64>> pendingEdits;
    int copiesSeen = 0;
    qint64 next = 1;
    std::set<qint64> started;
    std::optional<qint64> finished;
};

TEST_F(CrashSafety, KilledDownloadsLeaveOldOrNewFiles)
{
    killDownloadsRepeatedly(QStringLiteral("download"));
}

// Each download replaces files the member edited since the last sync: every edit survives, at
// its path or in a conflict copy, whenever the kill came.
TEST_F(CrashSafety, KilledDownloadsOverLocalEditsKeepEveryEdit)
{
    killDownloadsRepeatedly(QStringLiteral("edited"));
    EXPECT_GT(copiesSeen, 0);
}

TEST_F(CrashSafety, KilledManifestSavesLeaveTheOldOrTheNewManifest)
{
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        runAndKill(QStringLiteral("manifest"), 600ms, 1 + round % 2);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(!finished || QFile::exists(manifestPath())) << "a finished save left no manifest";
        if (QFile::exists(manifestPath())) {
            LocalSyncManifest manifest;
            ASSERT_NO_THROW(manifest = decodeLocalSyncManifest(readAll(manifestPath())));
            ASSERT_FALSE(manifest.empty());
            const qint64 version = manifest.entries().front().second.section(u':', 0, 0).toLongLong();
            EXPECT_TRUE(started.contains(version)) << version;
            EXPECT_TRUE(manifest == crashManifest(version)) << "version " << version << " is not whole";
            if (finished)
                EXPECT_GE(version, *finished) << "the manifest did not move on";
        }
        EXPECT_TRUE(userFiles().isEmpty()) << userFiles().join(u' ').toStdString();
        expectStoreOpens();
    }
}

}
}
