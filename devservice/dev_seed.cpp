/*
 * Builds the model that a first run starts from. seedModel adds the two members first, because
 * group roles are keyed by member id, then the groups, because each file goes into a group's sync
 * folder. The helpers draw their ids from one counter, model.nextId, so no member, group, folder
 * or file added here shares an id with another, and the counter is left ready for later additions.
 */
#include "dev_seed.h"

#include "fakeservice/fake_routes.h"

#include <QDateTime>

namespace dovetrail::devservice {

namespace {

using test::FakeFile;
using test::FakeGroup;
using test::FakeMember;
using test::FakeModel;

qint64 addMember(FakeModel& model, const QString& loginId, const QString& name, const QString& passwordHash)
{
    FakeMember member;
    member.id = model.nextId++;
    member.loginId = loginId;
    member.password = passwordHash;
    member.name = name;
    member.email = loginId + QStringLiteral("@sandbox.dovetrail.test");
    member.token = test::fake::newToken();
    model.members.push_back(member);
    return member.id;
}

// The group and its sync folder take two ids in a row. The result is a copy, so it stays usable
// when later calls grow model.groups.
FakeGroup addGroup(FakeModel& model, const QString& name, std::map<qint64, QString> roles,
                   std::optional<qint64> parentId)
{
    FakeGroup group;
    group.id = model.nextId++;
    group.name = name;
    group.parentId = parentId;
    group.syncFolderId = model.nextId++;
    group.roles = std::move(roles);
    model.groups.push_back(group);
    return group;
}

// Needs a group that has a sync folder, which addGroup always gives. The content is kept as UTF-8,
// so storage totals count encoded bytes, not characters.
void addFile(FakeModel& model, const FakeGroup& group, qint64 uploader, const QString& path, const QString& content)
{
    FakeFile file;
    file.id = model.nextId++;
    file.folderId = *group.syncFolderId;
    file.relativePath = path;
    file.uploaderId = uploader;
    file.bytes = content.toUtf8();
    file.modifiedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    model.files.push_back(file);
}

}

FakeModel seedModel(const QString& demoPasswordHash, const QString& otherPasswordHash)
{
    FakeModel model;
    const qint64 demo = addMember(model, QStringLiteral("demo"), QStringLiteral("Demo"), demoPasswordHash);
    const qint64 mina = addMember(model, QStringLiteral("mina"), QStringLiteral("Mina"), otherPasswordHash);
    const QString member = QStringLiteral("member");
    const QString owner = QStringLiteral("owner");

    // If nextId starts at n, demo is n and mina n+1, this group is n+2 with folder n+3, and Design
    // is n+4 with folder n+5.
    const qint64 parentId = addGroup(model, QStringLiteral("Sandbox Studio"), {{demo, member}, {mina, owner}}, {}).id;
    model.signUpGroupId = parentId;
    const FakeGroup design = addGroup(model, QStringLiteral("Design"), {{demo, owner}, {mina, member}}, parentId);
    const FakeGroup notes = addGroup(model, QStringLiteral("Field Notes"), {{demo, member}, {mina, owner}}, parentId);
    const FakeGroup parent = model.groups.front();

    // Every seeded file is uploaded by mina, so the demo member's own storage use starts at zero.
    addFile(model, parent, mina, QStringLiteral("welcome.txt"),
            QStringLiteral("Welcome to the Dovetrail sandbox. Files you sync here stay on this machine.\n"));
    addFile(model, design, mina, QStringLiteral("palette.txt"), QStringLiteral("green #2F7D5B\nsand #EEE3C8\n"));
    addFile(model, design, mina, QStringLiteral("logo/notes.md"), QStringLiteral("# Logo\n\nKeep the tail short.\n"));
    addFile(model, notes, mina, QStringLiteral("2026/trip-plan.txt"),
            QStringLiteral("Day 1: harbour\nDay 2: lighthouse\n"));
    return model;
}

}
