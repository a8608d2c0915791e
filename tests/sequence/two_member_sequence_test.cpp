// Random sequences of what two members do on one group folder: local edits, creations, deletions
// and renames under odd names, Download, Sync now, Clean server and Delete selected, each perhaps
// stopped or killed (SIGKILL to a program of its own), and restarts. After every step the promises of
// brokenPromises are checked; a broken one prints the seed and every step so far.
//   DOVETRAIL_SEQUENCE_SEEDS  how many sequences (seeds 1..N), or a list of seeds and ranges such as
//                             "1,2,4,6-8"; 1-8 by default
//   DOVETRAIL_SEQUENCE_STEPS  steps per sequence before the closing round; 30 by default
//   DOVETRAIL_SEQUENCE_TRACE  when set, each step is printed with the server's files and both
//                             folders after it
#include "sequence/two_member_group.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

namespace dovetrail::test {
namespace {

// kim's program keeps Linux names; lee's makes only names that Windows accepts, and gets kim's
// others under safe local names.
const QString longKorean = QStringLiteral("회의록 ") + QString(70, QChar(0xAC00)) + QStringLiteral(".txt");
const QStringList kimNames{QStringLiteral("notes.txt"), QStringLiteral("docs/plan.md"), QStringLiteral("a:b?.txt"),
                           QStringLiteral("CON.txt"),   QStringLiteral("draft."),       QStringLiteral("draft"),
                           QStringLiteral("Readme.md"), QStringLiteral("README.md"),    QStringLiteral("docs/x<y>.txt"),
                           longKorean};
const QStringList leeNames{QStringLiteral("notes.txt"),      QStringLiteral("docs/plan.md"), QStringLiteral("draft"),
                           QStringLiteral("Readme.md"),      QStringLiteral("a_b_.txt"),     QStringLiteral("_CON.txt"),
                           QStringLiteral("report (1).txt"), QStringLiteral("docs/") + longKorean};

const QString defaultSeeds = QStringLiteral("1-8");

std::vector<unsigned> seedsToRun()
{
    const QString given = qEnvironmentVariable("DOVETRAIL_SEQUENCE_SEEDS", defaultSeeds);
    std::vector<unsigned> seeds;
    if (!given.contains(u',') && !given.contains(u'-')) {
        for (unsigned seed = 1; seed <= given.toUInt(); ++seed)
            seeds.push_back(seed);
        return seeds;
    }
    for (const QString& item : given.split(u',', Qt::SkipEmptyParts)) {
        const unsigned first = item.section(u'-', 0, 0).toUInt();
        const unsigned last = item.contains(u'-') ? item.section(u'-', 1, 1).toUInt() : first;
        for (unsigned seed = first; seed <= last; ++seed)
            seeds.push_back(seed);
    }
    return seeds;
}

int stepsPerSequence()
{
    return qEnvironmentVariableIntValue("DOVETRAIL_SEQUENCE_STEPS") > 0
               ? qEnvironmentVariableIntValue("DOVETRAIL_SEQUENCE_STEPS")
               : 30;
}

class Sequence {
public:
    explicit Sequence(unsigned seed) : seed_(seed), random_(seed) {}

    // Runs the steps and a closing round in which each member syncs and downloads; false at the
    // first broken promise, which has been reported.
    bool run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            if (!act(pick(memberCount), pick(totalWeight)))
                return false;
        }
        for (int member = 0; member < memberCount; ++member) {
            if (!act(member, syncWeightStart))
                return false;
        }
        for (int member = 0; member < memberCount; ++member) {
            if (!act(member, downloadWeightStart))
                return false;
        }
        return true;
    }

private:
    static constexpr int memberCount = 2;
    // The choice of step, by weight: edit, create, delete, rename, then the operations.
    static constexpr int syncWeightStart = 8;
    static constexpr int downloadWeightStart = 11;
    static constexpr int totalWeight = 17;

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

    bool act(int member, int choice)
    {
        // A minute a step on both members' clocks: conflict copies, named to the second, made at
        // different steps get different names.
        for (int index = 0; index < memberCount; ++index)
            group_.member(index).now = group_.member(index).now.addSecs(60);
        const QString who = group_.member(member).name + QStringLiteral(": ");
        const ServerFiles before = group_.serverFiles();
        const FolderFiles folderBefore = group_.folderFiles(member);
        const auto placementsBefore = group_.member(member).placements;
        bool cleaned = false;
        QString step;
        if (choice < 3)
            step = edit(member, folderBefore);
        else if (choice < 5)
            step = create(member, folderBefore);
        else if (choice < 6)
            step = removeOne(member, folderBefore);
        else if (choice < 7)
            step = renameOne(member, folderBefore);
        else if (choice < 8) {
            group_.restart(member);
            step = QStringLiteral("restart");
        } else if (choice < downloadWeightStart)
            step = operate(member, QStringLiteral("Sync now"));
        else if (choice < 14) {
            step = operate(member, QStringLiteral("Download"));
            group_.notePlacements(member, before);
        } else if (choice < 16) {
            cleaned = true;
            step = operate(member, QStringLiteral("Clean server"));
        } else
            step = deleteSelected(member);
        steps_ << QStringLiteral("%1. %2%3").arg(steps_.size() + 1).arg(who, step);
        if (qEnvironmentVariableIsSet("DOVETRAIL_SEQUENCE_TRACE"))
            std::fprintf(stderr, "%s\n", (steps_.last() + u'\n' + state()).toUtf8().constData());
        const QStringList broken =
            brokenPromises(group_.evidence(member, cleaned, before, folderBefore, placementsBefore), group_.contents());
        if (broken.isEmpty())
            return true;
        ADD_FAILURE() << "seed " << seed_ << " broke a promise at its last step:\n"
                      << steps_.join(u'\n').toStdString() << "\n--\n" << broken.join(u'\n').toStdString() << "\n--\n"
                      << lastLines(member).toStdString();
        return false;
    }

    // The server's files and each member's folder, a line each, every file by its content's label.
    QString state()
    {
        const auto label = [](const QByteArray& bytes) { return QString::fromUtf8(bytes.left(bytes.indexOf('\n'))); };
        QString lines = QStringLiteral("  server:");
        for (const auto& [id, file] : group_.serverFiles())
            lines += QStringLiteral(" [%1 %2 by %3: %4]").arg(id).arg(file.path).arg(file.uploaderId).arg(label(file.bytes));
        for (int member = 0; member < memberCount; ++member) {
            lines += QStringLiteral("\n  ") + group_.member(member).name + u':';
            for (const auto& [path, bytes] : group_.folderFiles(member))
                lines += QStringLiteral(" [%1: %2]").arg(path, label(bytes));
        }
        return lines;
    }

    QString lastLines(int member)
    {
        const QStringList log = activityLines(*group_.member(member).controller);
        return log.mid(0, 12).join(u'\n');
    }

    QByteArray content(int member)
    {
        // Now and then larger than what a download keeps in memory, so that it is cut mid-file.
        const int size = pick(8) == 0 ? 300 * 1024 + pick(1000) : 20 + pick(2000);
        return group_.newContent(member, size);
    }

    QString edit(int member, const FolderFiles& files)
    {
        if (files.empty())
            return create(member, files);
        const QString path = std::next(files.begin(), pick(int(files.size())))->first;
        const QByteArray bytes = content(member);
        group_.write(member, path, bytes);
        return QStringLiteral("edit %1 (%2)").arg(path, QString::fromUtf8(bytes.left(bytes.indexOf('\n'))));
    }

    QString create(int member, const FolderFiles& files)
    {
        const QStringList& names = member == 0 ? kimNames : leeNames;
        const QString path = names.at(pick(int(names.size())));
        const QByteArray bytes = content(member);
        const QString verb = files.contains(path) ? QStringLiteral("overwrite") : QStringLiteral("create");
        group_.write(member, path, bytes);
        return QStringLiteral("%1 %2 (%3)").arg(verb, path, QString::fromUtf8(bytes.left(bytes.indexOf('\n'))));
    }

    QString removeOne(int member, const FolderFiles& files)
    {
        if (files.empty())
            return create(member, files);
        const QString path = std::next(files.begin(), pick(int(files.size())))->first;
        group_.remove(member, path);
        return QStringLiteral("delete %1").arg(path);
    }

    QString renameOne(int member, const FolderFiles& files)
    {
        const QStringList& names = member == 0 ? kimNames : leeNames;
        const QString to = names.at(pick(int(names.size())));
        if (files.empty() || files.contains(to))
            return edit(member, files);
        const QString from = std::next(files.begin(), pick(int(files.size())))->first;
        group_.rename(member, from, to);
        return QStringLiteral("rename %1 -> %2").arg(from, to);
    }

    QString operate(int member, const QString& name, const QStringList& selected = {})
    {
        Interruption interruption;
        const int kind = pick(10);
        if (kind >= 7) {
            interruption.kind = kind < 9 ? Interruption::Kind::stop : Interruption::Kind::kill;
            interruption.afterRequests = 1 + pick(8);
        }
        const bool cut = group_.runOperation(member, name, interruption, selected);
        if (interruption.kind == Interruption::Kind::none)
            return name;
        const QString how =
            interruption.kind == Interruption::Kind::stop ? QStringLiteral("Stop") : QStringLiteral("killed");
        return QStringLiteral("%1, %2 after %3 requests%4")
            .arg(name, how)
            .arg(interruption.afterRequests)
            .arg(cut ? QString() : QStringLiteral(" (it had ended)"));
    }

    QString deleteSelected(int member)
    {
        DesktopHomeState& home = *group_.member(member).controller;
        runTask(testAccess(home).scanFolder(group_.member(member).folder));
        runTask(testAccess(home).refreshRemoteFiles(false));
        const QHash<QString, RemoteFileEntry> onServer = testAccess(home).remoteFilesByPath();
        QStringList chosen;
        for (const LocalFileEntry& entry : home.folder().localFiles) {
            const auto found = onServer.constFind(entry.relPath);
            if (found != onServer.cend() && found->uploaderId == group_.member(member).id && pick(2) == 0)
                chosen << entry.relPath;
        }
        if (chosen.isEmpty())
            return QStringLiteral("Delete selected: none of theirs chosen");
        const QString step = operate(member, QStringLiteral("Delete selected"), chosen);
        return step + QStringLiteral(" [") + chosen.join(QStringLiteral(", ")) + u']';
    }

    unsigned seed_;
    std::mt19937 random_;
    TwoMemberGroup group_;
    QStringList steps_;
};

// A file the member made and has not uploaded is not the server's: a download that leaves it in
// place does not record it as synced, so when another member's file later reaches its name, the
// next download keeps it as a conflict copy. Likewise for a selective delete.
TEST(TwoMemberSequence, FilesAnOperationDidNotPlaceStayUnsynced)
{
    for (const bool throughDelete : {false, true}) {
        SCOPED_TRACE(throughDelete ? "selective delete" : "download");
        TwoMemberGroup group;
        const auto run = [&](int member, const QString& operation, QStringList selected = {}) {
            group.runOperation(member, operation, {}, selected);
        };
        const QString download = QStringLiteral("Download");
        const QString sync = QStringLiteral("Sync now");
        group.write(0, QStringLiteral("notes.txt"), group.newContent(0, 40));
        run(0, sync);
        const QByteArray mine = group.newContent(0, 50);
        group.write(0, QStringLiteral("draft"), mine);
        if (throughDelete) {
            DesktopHomeState& kim = *group.member(0).controller;
            runTask(testAccess(kim).scanFolder(group.member(0).folder));
            runTask(testAccess(kim).refreshRemoteFiles(false));
            run(0, QStringLiteral("Delete selected"), {QStringLiteral("notes.txt")});
        } else {
            run(0, download);
        }
        group.write(1, QStringLiteral("draft"), group.newContent(1, 60));
        run(1, sync);
        run(0, download);

        const FolderFiles kimFiles = group.folderFiles(0);
        EXPECT_TRUE(std::any_of(kimFiles.begin(), kimFiles.end(), [&](const auto& file) { return file.second == mine; }));
        EXPECT_EQ(kimFiles.size(), 3u);
    }
}

// A file whose upload the member deleted from the server stays theirs: when another member's file
// of the same name arrives later, the download keeps the member's as a conflict copy.
TEST(TwoMemberSequence, AFileDeletedFromTheServerIsKeptWhenAnotherArrivesUnderItsName)
{
    TwoMemberGroup group;
    const QString notes = QStringLiteral("notes.txt");
    const QByteArray mine = group.newContent(0, 40);
    group.write(0, notes, mine);
    group.runOperation(0, QStringLiteral("Sync now"), {});
    DesktopHomeState& kim = *group.member(0).controller;
    runTask(testAccess(kim).scanFolder(group.member(0).folder));
    runTask(testAccess(kim).refreshRemoteFiles(false));
    group.runOperation(0, QStringLiteral("Delete selected"), {}, {notes});
    ASSERT_TRUE(group.serverFiles().empty());
    const QByteArray theirs = group.newContent(1, 60);
    group.write(1, notes, theirs);
    group.runOperation(1, QStringLiteral("Sync now"), {});
    group.runOperation(0, QStringLiteral("Download"), {});

    const FolderFiles kimFiles = group.folderFiles(0);
    ASSERT_EQ(kimFiles.size(), 2u);
    EXPECT_EQ(kimFiles.at(notes), theirs);
    EXPECT_TRUE(std::any_of(kimFiles.begin(), kimFiles.end(), [&](const auto& file) { return file.second == mine; }));
}

// The server's files by path.
std::map<QString, ServerFile> filesByPath(const TwoMemberGroup& group)
{
    std::map<QString, ServerFile> byPath;
    for (const auto& [id, file] : group.serverFiles())
        byPath[file.path] = file;
    return byPath;
}

// An edit of a file that another member has uploaded since the editor's last sync goes up under a
// conflict copy's name: the other member's upload stays the server's file, and the editor's next
// download brings it beside the copy. So too when the record of the editor's own upload was lost
// (a kill before it was saved, or the record deleted): the upload is known by its listed version.
void syncNowKeepsAnotherMembersNewerUpload(bool recordLost)
{
    TwoMemberGroup group;
    const QString notes = QStringLiteral("notes.txt");
    const QString sync = QStringLiteral("Sync now");
    group.write(0, notes, group.newContent(0, 40));
    group.runOperation(0, sync, {});
    if (recordLost) {
        ASSERT_TRUE(QFile::remove(group.member(0).folder + QStringLiteral("/.dovetrail/manifest.json")));
        group.runOperation(0, sync, {});
    }
    group.runOperation(1, QStringLiteral("Download"), {});
    const QByteArray theirs = group.newContent(1, 70);
    group.write(1, notes, theirs);
    group.runOperation(1, sync, {});
    const QByteArray mine = group.newContent(0, 90);
    group.write(0, notes, mine);
    group.runOperation(0, sync, {});

    // A file put where the kept one was is new to the folder's record, so it waits for the other
    // member's upload too.
    const QByteArray again = group.newContent(0, 30);
    group.write(0, notes, again);
    group.runOperation(0, sync, {});

    std::map<QString, ServerFile> onServer = filesByPath(group);
    ASSERT_EQ(onServer.size(), 3u);
    EXPECT_EQ(onServer[notes].bytes, theirs);
    EXPECT_EQ(onServer[notes].uploaderId, group.member(1).id);
    std::set<QByteArray> copies;
    for (const auto& [path, file] : onServer) {
        if (path != notes) {
            copies.insert(file.bytes);
            EXPECT_EQ(file.uploaderId, group.member(0).id);
        }
    }
    EXPECT_EQ(copies, (std::set<QByteArray>{mine, again}));

    group.runOperation(0, QStringLiteral("Download"), {});
    const FolderFiles kimFiles = group.folderFiles(0);
    ASSERT_EQ(kimFiles.size(), 3u);
    EXPECT_EQ(kimFiles.at(notes), theirs);
}

TEST(TwoMemberSequence, SyncNowNeverReplacesAnotherMembersNewerUpload)
{
    for (const bool recordLost : {false, true}) {
        SCOPED_TRACE(recordLost ? "the record of the first upload lost" : "as recorded");
        syncNowKeepsAnotherMembersNewerUpload(recordLost);
    }
}

// A file another member puts where a deleted upload was is another file, even by the same
// uploader and of the same size: the uploader's unchanged copy of the deleted upload is kept aside
// by a download, and an edit made over the deleted upload goes up as a conflict copy.
TEST(TwoMemberSequence, AFileInTheServersPlaceOfADeletedUploadIsAnotherFile)
{
    const QString notes = QStringLiteral("notes.txt");
    const QString sync = QStringLiteral("Sync now");
    const QString download = QStringLiteral("Download");
    {
        SCOPED_TRACE("a clean-up deleted the upload");
        TwoMemberGroup group;
        const QByteArray mine = group.newContent(0, 40);
        group.write(0, notes, mine);
        group.runOperation(0, sync, {});
        group.runOperation(1, QStringLiteral("Clean server"), {});
        EXPECT_TRUE(group.serverFiles().empty());
        const QByteArray theirs = group.newContent(1, 60);
        group.write(1, notes, theirs);
        group.runOperation(1, sync, {});
        group.runOperation(0, download, {});

        FolderFiles kimFiles = group.folderFiles(0);
        EXPECT_EQ(kimFiles.size(), 2u);
        EXPECT_EQ(kimFiles[notes], theirs);
        EXPECT_TRUE(std::any_of(kimFiles.begin(), kimFiles.end(), [&](const auto& file) { return file.second == mine; }));
    }
    {
        SCOPED_TRACE("the uploader deleted it and put a new file of the same size there");
        TwoMemberGroup group;
        group.write(0, notes, group.newContent(0, 40));
        group.runOperation(0, sync, {});
        group.runOperation(1, download, {});
        DesktopHomeState& kim = *group.member(0).controller;
        runTask(testAccess(kim).scanFolder(group.member(0).folder));
        runTask(testAccess(kim).refreshRemoteFiles(false));
        group.runOperation(0, QStringLiteral("Delete selected"), {}, {notes});
        const QByteArray renewed = group.newContent(0, 40);
        group.write(0, notes, renewed);
        group.runOperation(0, sync, {});
        const QByteArray edit = group.newContent(1, 70);
        group.write(1, notes, edit);
        group.runOperation(1, sync, {});

        std::map<QString, ServerFile> onServer = filesByPath(group);
        ASSERT_EQ(onServer.size(), 2u);
        EXPECT_EQ(onServer[notes].bytes, renewed);
        EXPECT_EQ(onServer[notes].uploaderId, group.member(0).id);
        EXPECT_TRUE(std::any_of(onServer.begin(), onServer.end(), [&](const auto& file) {
            return file.second.bytes == edit && file.second.uploaderId == group.member(1).id;
        }));
    }
}

// A file a download placed under a safe name goes up under its server path, but not once the
// folder holds a file under that path itself: that file is the server file's own, and the placed
// one stays in the folder, so neither replaces the other on the server.
TEST(TwoMemberSequence, APlacedFileNeverGoesUpOverTheFileHeldUnderItsServerPath)
{
    TwoMemberGroup group;
    const QString device = QStringLiteral("CON.txt");
    group.write(0, device, group.newContent(0, 40));
    group.runOperation(0, QStringLiteral("Sync now"), {});
    group.remove(0, device);
    group.runOperation(0, QStringLiteral("Download"), {});
    const QString placed = QStringLiteral("_CON.txt");
    ASSERT_TRUE(group.folderFiles(0).contains(placed));
    const QByteArray own = group.newContent(0, 50);
    group.write(0, device, own);
    const QByteArray edit = group.newContent(0, 60);
    group.write(0, placed, edit);
    group.runOperation(0, QStringLiteral("Sync now"), {});

    // In whichever order the scan gives the two files.
    const std::vector<RecordedRequest> uploads = group.service().requests(QStringLiteral("PUT"), std::nullopt);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].body, own);
    const ServerFiles onServer = group.serverFiles();
    ASSERT_EQ(onServer.size(), 1u);
    EXPECT_EQ(onServer.begin()->second.bytes, own);
    EXPECT_EQ(group.folderFiles(0).at(placed), edit);
}

// Two members, one keeping Linux names and one Windows-safe ones, lose no file, no edit and no
// upload's owner through any order of their acts.
TEST(TwoMemberSequence, NoEditUploadOrOwnerIsLost)
{
    const int steps = stepsPerSequence();
    for (const unsigned seed : seedsToRun()) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Sequence(seed).run(steps);
    }
}

}
}
