#pragma once

#include "fakeservice/fake_service.h"
#include "home/desktop_home_state.h"
#include "sequence/member_session.h"
#include "sequence/sequence_oracle.h"
#include "support/test_home.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace dovetrail::test {

// One member's program: its own preference store and folder, and a controller that a restart
// replaces with a new one on the same store file and folder.
struct MemberProgram {
    QString name;
    qint64 id = 0;
    TempStore store;
    QTemporaryDir home;
    QString folder;
    RecordingView view;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    std::unique_ptr<DesktopHomeState> controller;
    // local path -> server path of the files a download placed under another name
    std::map<QString, QString> placements;
    // local path -> the bytes of the file the member deleted there since the program last
    // recorded the folder: a file put there before it records it again is, to the program, an
    // edit of the deleted one, as an editor's save through a new file is
    std::map<QString, QByteArray> deletedSinceRecorded;
};

// How a running operation is cut short: not at all, by Stop, or by a kill (the operation runs in
// a program of its own, sequence_member, killed with SIGKILL; then the member's program starts
// again on the same store and folder), once the service has seen this many of its requests.
struct Interruption {
    enum class Kind { none, stop, kill };
    Kind kind = Kind::none;
    int afterRequests = 0;
};

// Two members, kim (owner) and lee (manager), sharing one group folder on the fake service, each
// with a program of their own. The test acts as either member; every act is checked from outside
// against what the members wrote (brokenPromises).
class TwoMemberGroup {
public:
    TwoMemberGroup();
    ~TwoMemberGroup();

    MemberProgram& member(int index) { return *members_.at(index); }
    int memberCount() const { return int(members_.size()); }
    FakeService& service() { return service_; }

    // Local acts; each records what it wrote or removed.
    void write(int member, const QString& relPath, const QByteArray& bytes);
    void remove(int member, const QString& relPath);
    void rename(int member, const QString& from, const QString& to);
    // A new content, unique in the sequence, of the given size.
    QByteArray newContent(int member, int size);

    // Runs a user-started operation (operationNamed) as the member to its end, cut short as asked,
    // with these files ticked for Delete selected; the answer says whether it was cut short
    // before it ended by itself.
    bool runOperation(int member, const QString& operation, Interruption interruption, QStringList selected = {});
    // The member's program ends and starts again.
    void restart(int member);

    FolderFiles folderFiles(int member) const;
    ServerFiles serverFiles() const;
    // Records where the download placed files under names other than their server paths.
    void notePlacements(int member, const ServerFiles& listed);

    StepEvidence evidence(int actor, bool cleanedServer, ServerFiles before, FolderFiles actorBefore,
                          std::map<QString, QString> placementsBefore) const;
    const WrittenContents& contents() const { return contents_; }

private:
    MemberSession session(const MemberProgram& program) const;
    void startProgram(MemberProgram& program);
    bool runKilled(int member, const QString& operation, int afterRequests, const QStringList& selected);
    bool runInProgram(int member, const QString& operation, Interruption interruption, const QStringList& selected);
    // The member overwrites or deletes the file: what it held may be replaced from now on.
    void supersede(int member, const QString& relPath, bool overwritten);
    // A file is put at relPath: what the member deleted there is edited over.
    void supersedeDeleted(int member, const QString& relPath);

    FakeService service_;
    qint64 group_ = 0;
    std::vector<std::unique_ptr<MemberProgram>> members_;
    WrittenContents contents_;
    int writes_ = 0;
    static constexpr qint64 folderId = 70;
};

}
