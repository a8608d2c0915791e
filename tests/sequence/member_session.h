#pragma once

#include "home/desktop_home_state.h"
#include "support/home_state_test_access.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace dovetrail::test {

// What a member's program needs to act in the group: the service, the member's sign-in, the
// group and its server folder, the local folder. The test passes it to a program of its own
// (sequence_member) as arguments, so that a kill ends a real process.
struct MemberSession {
    QString baseUrl;
    QString token;
    qint64 memberId = 0;
    qint64 groupId = 0;
    qint64 folderId = 0;
    QString folder;

    QStringList arguments() const
    {
        return {baseUrl, token, QString::number(memberId), QString::number(groupId), QString::number(folderId), folder};
    }
    static MemberSession fromArguments(const QStringList& arguments)
    {
        return {arguments.at(0), arguments.at(1), arguments.at(2).toLongLong(), arguments.at(3).toLongLong(),
                arguments.at(4).toLongLong(), arguments.at(5)};
    }
    static constexpr int argumentCount = 6;

    // The controller as this member, signed in, with the group and its folders selected.
    void enter(DesktopHomeState& home) const
    {
        home.apiBaseUrlInput.setText(baseUrl);
        testAccess(home).session().apiToken = token;
        testAccess(home).session().memberId = memberId;
        testAccess(home).group().selectedGroupId = groupId;
        testAccess(home).group().selectedGroupName = QStringLiteral("Design");
        testAccess(home).group().syncFolderId = folderId;
        testAccess(home).folder().localFolderPath = folder;
    }
};

// The user-started operations a step runs, by name.
using Operation = std::function<QCoro::Task<>(DesktopHomeState&)>;
inline std::optional<Operation> operationNamed(const QString& name)
{
    if (name == u"Sync now")
        return [](DesktopHomeState& home) { return home.syncNow(); };
    if (name == u"Download")
        return [](DesktopHomeState& home) { return home.downloadRemoteFilesToLocal(); };
    if (name == u"Clean server")
        return [](DesktopHomeState& home) { return home.cleanRemoteFilesMissingLocally(); };
    if (name == u"Delete selected")
        return [](DesktopHomeState& home) { return home.deleteSelectedSyncedFiles(); };
    return std::nullopt;
}

}
