/*
 * Runs two members of one group against a fake service, each with a home, store, folder and
 * controller of their own, so that edits and operations can be mixed and cut short. write(),
 * remove() and rename() change a folder on disk and keep contents_ in step, the record of which
 * written contents must still exist. runOperation() works in the member's controller or in a
 * separate process that can be killed. The caller takes the server files, folder and placements
 * before an operation; evidence() adds the state after it.
 */
#include "sequence/two_member_group.h"

#include "support/home_state_test_access.h"
#include "sync/safe_local_path.h"
#include "support/file_tree.h"
#include "support/run_task.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <signal.h>

#include <chrono>
#include <set>
#include <stdexcept>

namespace dovetrail::test {

using namespace std::chrono_literals;

// Members, group and server folder are all set up before a program starts, because startProgram()
// needs the token, the group ID and a role to load.
TwoMemberGroup::TwoMemberGroup()
{
    for (const char* name : {"kim", "lee"}) {
        auto program = std::make_unique<MemberProgram>();
        program->name = QString::fromLatin1(name);
        program->id = service_.addMember(program->name, program->name + QStringLiteral("-pass"));
        program->folder = program->home.filePath(QStringLiteral("shared"));
        QDir().mkpath(program->folder);
        // Questions an operation asks are answered with yes, so it runs without a user.
        program->view.confirmationAnswer = true;
        // The program lives on the heap, so its address stays valid when members_ grows; the clock
        // and view given to the controller point into it.
        members_.push_back(std::move(program));
    }
    // Both roles have to permit Clean server, since startProgram() throws for a member who may not
    // run it.
    group_ = service_.addGroup(QStringLiteral("Design"), {{members_[0]->id, QStringLiteral("owner")},
                                                         {members_[1]->id, QStringLiteral("manager")}});
    // The folder ID is put into the model directly; it is the same one that session() hands out
    // and serverFiles() filters by.
    service_.edit([this](FakeModel& model) {
        for (FakeGroup& group : model.groups) {
            if (group.id == group_)
                group.syncFolderId = folderId;
        }
    });
    for (auto& program : members_)
        startProgram(*program);
}

TwoMemberGroup::~TwoMemberGroup()
{
    for (auto& program : members_) {
        // runKilled() can throw after it has reset the controller, so there may be none here.
        if (program->controller)
            program->controller->dispose();
        program->controller.reset();
    }
}

void TwoMemberGroup::startProgram(MemberProgram& program)
{
    HomeServices services;
    services.preferences = program.store.store;
    services.network = service_.networkManager();
    services.view = &program.view;
    // The clock reads program.now at each call, so a changed time takes effect without a restart.
    services.clock = [&program] { return program.now; };
    services.environment = fakeEnvironment({{QStringLiteral("HOME"), program.home.path()}});
    services.folderWatch = {std::chrono::minutes(10), std::chrono::minutes(10)};
    program.controller = std::make_unique<DesktopHomeState>(services);
    DesktopHomeState& home = *program.controller;
    session(program).enter(home);
    // Clean server asks for the member's role in the group.
    runTask(testAccess(home).refreshGroupDetails());
    // Failing here keeps a later Clean server step from running without the role it depends on.
    if (!home.canCleanRemoteFiles())
        throw std::runtime_error("the member's role was not loaded");
}

// The token is looked up in the service's model by member ID and stays empty if no member matches.
MemberSession TwoMemberGroup::session(const MemberProgram& program) const
{
    QString token;
    for (const FakeMember& member : service_.model().members) {
        if (member.id == program.id)
            token = member.token;
    }
    return {service_.baseUrl(), token, program.id, group_, folderId, program.folder};
}

// The controller goes before the store is reopened, because it holds the old store. What lived in
// the controller's memory is lost, while the test's own records in MemberProgram, such as
// placements and deletedSinceRecorded, carry on.
void TwoMemberGroup::restart(int member)
{
    MemberProgram& program = *members_.at(member);
    program.controller->dispose();
    program.controller.reset();
    program.store.store = program.store.reopen();
    startProgram(program);
}

// Returns a unique content and registers it as live at once, so the caller should write it to a
// file before the promises are checked. With writes_ at 0, kim and size 10 give the label "kim#1"
// and the bytes "kim#1", a line break and "bbbb". A size smaller than the label line leaves that
// line whole. write() raises the same counter, so label numbers can have gaps.
QByteArray TwoMemberGroup::newContent(int member, int size)
{
    const QString label = QStringLiteral("%1#%2").arg(members_.at(member)->name).arg(++writes_);
    QByteArray bytes = label.toUtf8() + '\n';
    bytes += QByteArray(std::max<qsizetype>(0, size - bytes.size()), char('a' + writes_ % 26));
    contents_[bytes] = WrittenContent{member, label, true, {}};
    return bytes;
}

// Has to run before the file changes, because it reads the old bytes to find their record. If lee
// overwrites a file holding kim's content, that content is no longer live; if lee merely deletes
// it, it stays live, since deleting ends a member's own content alone. A missing file or
// unregistered bytes change nothing.
void TwoMemberGroup::supersede(int member, const QString& relPath, bool overwritten)
{
    QFile file(members_.at(member)->folder + u'/' + relPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto found = contents_.find(file.readAll());
    if (found != contents_.end() && (overwritten || found->second.author == member))
        found->second.live = false;
}

// A name that was emptied and then filled again looks like one edited file to the next operation.
// If kim deletes a.txt with lee's content and writes a new a.txt, the new file counts as an edit
// of lee's content, which then stops being live whoever wrote it.
void TwoMemberGroup::supersedeDeleted(int member, const QString& relPath)
{
    auto& deleted = members_.at(member)->deletedSinceRecorded;
    const auto held = deleted.find(relPath);
    if (held == deleted.end())
        return;
    const auto found = contents_.find(held->second);
    if (found != contents_.end())
        found->second.live = false;
    // The name is in use again, so the old bytes must not be counted at its next write.
    deleted.erase(held);
}

void TwoMemberGroup::write(int member, const QString& relPath, const QByteArray& bytes)
{
    supersede(member, relPath, true);
    supersedeDeleted(member, relPath);
    // Each write gets a time of its own, as a member's edits a moment apart do.
    const QDateTime modified = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(++writes_);
    writeFile(members_.at(member)->folder + u'/' + relPath, bytes, modified);
}

void TwoMemberGroup::remove(int member, const QString& relPath)
{
    supersede(member, relPath, false);
    QFile removed(members_.at(member)->folder + u'/' + relPath);
    // The bytes are kept before the file goes, so that a later write to the same name can end
    // them. A file that cannot be opened leaves no entry.
    if (removed.open(QIODevice::ReadOnly))
        members_.at(member)->deletedSinceRecorded[relPath] = removed.readAll();
    removed.close();
    removed.remove();
    members_.at(member)->placements.erase(relPath);
}

void TwoMemberGroup::rename(int member, const QString& from, const QString& to)
{
    MemberProgram& program = *members_.at(member);
    QFile moved(program.folder + u'/' + from);
    if (moved.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = moved.readAll();
        const auto found = contents_.find(bytes);
        // The content stays live; the entry allows this member to become the uploader of bytes
        // that someone else wrote.
        if (found != contents_.end())
            found->second.movedBy.insert(member);
        // The old name counts as deleted, so filling it again before the next recorded operation
        // replaces what it held.
        program.deletedSinceRecorded[from] = bytes;
    }
    const QString target = program.folder + u'/' + to;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::rename does not overwrite, so an existing target also ends up in this exception.
    if (!QFile::rename(program.folder + u'/' + from, target))
        throw std::runtime_error("cannot rename " + from.toStdString());
    program.placements.erase(from);
    // The new name may itself have been emptied earlier; moving a file onto it replaces that
    // content just as a write does.
    supersedeDeleted(member, to);
}

// Returns true if the operation was cut short, and false if it ended by itself before the
// interruption was due.
bool TwoMemberGroup::runOperation(int member, const QString& operation, Interruption interruption,
                                  QStringList selected)
{
    // Interruptions are timed by the number of requests, so the count starts from zero for this
    // operation.
    service_.clearRequests();
    const bool cut = interruption.kind == Interruption::Kind::kill
                         ? runKilled(member, operation, interruption.afterRequests, selected)
                         : runInProgram(member, operation, interruption, selected);
    // These record the folder as it is when they end.
    if (!cut && operation != QStringLiteral("Clean server"))
        members_.at(member)->deletedSinceRecorded.clear();
    return cut;
}

bool TwoMemberGroup::runInProgram(int member, const QString& operation, Interruption interruption,
                                  const QStringList& selected)
{
    DesktopHomeState& home = *members_.at(member)->controller;
    for (const QString& path : selected)
        home.setSyncedFileSelected(path, true);
    // value() throws for a name that operationNamed() does not know.
    const Operation run = operationNamed(operation).value();
    StartedTask<void> running(home.runBusy([&home, run] { return run(home); }));
    bool cut = false;
    if (interruption.kind == Interruption::Kind::stop) {
        const auto reached = [&] {
            return running.done() || int(service_.requests().size()) >= interruption.afterRequests;
        };
        if (!waitUntil(reached, 60s))
            throw std::runtime_error("the operation neither ended nor sent its requests");
        // With afterRequests at 3, an operation that ends after 2 requests is not stopped and
        // counts as complete.
        cut = !running.done();
        if (cut)
            home.stopOperation();
    }
    // A stopped operation is awaited as well, so that it has finished before the caller looks at
    // the folders and the server.
    running.result(120s);
    return cut;
}

bool TwoMemberGroup::runKilled(int member, const QString& operation, int afterRequests, const QStringList& selected)
{
    MemberProgram& program = *members_.at(member);
    // One program a member: the one that is killed takes the place of the running one.
    program.controller->dispose();
    program.controller.reset();
    // The child opens the store in the same folder, so this process lets go of its own handle
    // first.
    program.store.store.reset();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The order is the one sequence_member reads: operation, store folder, home, the session's six
    // values, then the selected paths.
    child.start(QStringLiteral(DOVETRAIL_SEQUENCE_MEMBER),
                QStringList{operation, program.store.dir.path(), program.home.path()} + session(program).arguments()
                    + selected);
    if (!child.waitForStarted(30000))
        throw std::runtime_error("the member's program did not start");
    QDeadlineTimer deadline(120s);
    // The requests the child sends while starting, such as the one for the group details, count
    // towards afterRequests too.
    while (child.state() != QProcess::NotRunning && int(service_.requests().size()) < afterRequests) {
        if (deadline.hasExpired())
            throw std::runtime_error("the member's program neither ended nor sent its requests");
        child.waitForFinished(10);
    }
    const bool cut = child.state() != QProcess::NotRunning;
    // SIGKILL cannot be caught, so the child has no chance to tidy up and leaves its store and
    // folder as they are at that moment.
    if (cut)
        ::kill(pid_t(child.processId()), SIGKILL);
    // waitForFinished() also returns false for a process that has already ended, so the state is
    // tested first.
    if (child.state() != QProcess::NotRunning && !child.waitForFinished(30000))
        throw std::runtime_error("the member's program did not end");
    // A killed child does not exit normally, so the exit status says something just for a run that
    // was not cut.
    if (!cut && (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0))
        throw std::runtime_error("the member's program failed");
    // The member's program starts again on the store the child left, so later steps build on what
    // survived.
    program.store.store = program.store.reopen();
    startProgram(program);
    return cut;
}

FolderFiles TwoMemberGroup::folderFiles(int member) const
{
    const QDir folder(members_.at(member)->folder);
    FolderFiles files;
    // Hidden files are listed too, so leftovers with a dot name appear in the evidence.
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = folder.relativeFilePath(path);
        // The slash limits this to the directory's contents; a file named ".dovetrail-notes" would
        // still be listed.
        if (relative.startsWith(QStringLiteral(".dovetrail/")))
            continue;
        QFile file(path);
        // An unreadable file keeps its entry, with a text that matches no content from
        // newContent(), since those begin with a member's label.
        files[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

ServerFiles TwoMemberGroup::serverFiles() const
{
    ServerFiles files;
    for (const FakeFile& file : service_.model().files) {
        if (file.folderId == folderId)
            files[file.id] = ServerFile{file.relativePath, file.uploaderId, file.bytes};
    }
    return files;
}

// Records which local names stand for a server file of another name. An entry needs three things:
// the local name is no server file's own path, the file exists in the folder, and its bytes equal
// the server's.
void TwoMemberGroup::notePlacements(int member, const ServerFiles& listed)
{
    MemberProgram& program = *members_.at(member);
    const FolderFiles held = folderFiles(member);
    const QDir folder(program.folder);
    // A server file whose path is the local name itself takes that name before any other.
    std::set<QString> exact;
    for (const auto& [id, file] : listed)
        exact.insert(localFormOf(file.path));
    // An older placement ends once a server file has that very name, because the local file then
    // stands for that one.
    std::erase_if(program.placements, [&](const auto& placement) { return exact.contains(placement.first); });
    for (const auto& [id, file] : listed) {
        const QString local = folder.relativeFilePath(safeLocalPathForRelativePath(program.folder, file.path));
        const auto found = held.find(local);
        // Comparing the bytes keeps out a file of the member's own that happens to have the same
        // name.
        if (!exact.contains(local) && found != held.end() && found->second == file.bytes)
            program.placements[local] = file.path;
    }
}

// The state after the step is read during this call, so it has to come before any further edit.
StepEvidence TwoMemberGroup::evidence(int actor, bool cleanedServer, ServerFiles before, FolderFiles actorBefore,
                                      std::map<QString, QString> placementsBefore) const
{
    StepEvidence evidence;
    evidence.actor = actor;
    evidence.cleanedServer = cleanedServer;
    evidence.serverBefore = std::move(before);
    evidence.serverAfter = serverFiles();
    evidence.actorFolderBefore = std::move(actorBefore);
    evidence.actorPlacementsBefore = std::move(placementsBefore);
    // The three lists share the member index, which is also what actor and WrittenContent::author
    // refer to.
    for (int index = 0; index < memberCount(); ++index) {
        evidence.folders.push_back(folderFiles(index));
        evidence.memberIds.push_back(members_[index]->id);
        evidence.memberNames.push_back(members_[index]->name);
    }
    return evidence;
}

}
