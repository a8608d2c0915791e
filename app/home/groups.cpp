#include "core/operation_stop.h"
#include "home/desktop_home_state.h"
#include "service/error_text.h"
#include "service/json_readers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>

namespace dovetrail {

namespace {

bool containsGroup(const std::vector<SyncGroup>& groups, qint64 id)
{
    return std::any_of(groups.begin(), groups.end(), [id](const SyncGroup& group) { return group.id == id; });
}

// The group the service chose: the current group's id, else the first id field that reads.
std::optional<qint64> serviceChoice(const nlohmann::json& body, const std::optional<SyncGroup>& current)
{
    if (current)
        return current->id;
    if (!body.is_object())
        return std::nullopt;
    for (const char* key : {"current_group_id", "selected_group_id", "group_id"}) {
        const auto entry = body.find(key);
        if (entry == body.end())
            continue;
        if (const auto id = readInt(*entry))
            return id;
    }
    return std::nullopt;
}

}

QCoro::Task<> DesktopHomeState::refreshGroups()
{
    const auto hold = holdTask();
    if (!memberId)
        co_return;
    redraw([this] { groupListLoading = true; });
    try {
        const QString member = QString::number(*memberId);
        // Built before the co_await: g++ 12 rejects QStringLiteral in a braced list inside its operand.
        QueryItems query{{QStringLiteral("member_id"), member}, {QStringLiteral("actor_member_id"), member}};
        const nlohmann::json body = co_await getApiJson(QStringLiteral("/groups"), std::move(query));
        std::vector<SyncGroup> listed;
        for (const nlohmann::json& element :
             readListPayload(body, {"groups", "joined_groups", "my_groups", "items", "results", "data"})) {
            if (element.is_object())
                listed.push_back(SyncGroup::fromJson(element));
        }
        const std::optional<SyncGroup> current = readGroupPayload(body);
        if (current && !containsGroup(listed, current->id))
            listed.insert(listed.begin(), *current);
        if (attached_) {
            const std::optional<qint64> choice = serviceChoice(body, current);
            redraw([&] {
                groups = std::move(listed);
                if (!selectedGroupId && choice)
                    selectedGroupId = choice;
                const auto selected = std::find_if(groups.begin(), groups.end(), [this](const SyncGroup& group) {
                    return selectedGroupId && group.id == *selectedGroupId;
                });
                if (selected != groups.end()) {
                    selectedGroupName = selected->name;
                } else if (!groups.empty()) {
                    selectedGroupId = groups.front().id;
                    selectedGroupName = groups.front().name;
                }
            });
            co_await loadSelectedGroupShareSettings();
            co_await prepareSelectedGroup();
        }
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        log(QStringLiteral("그룹 목록 불러오기 실패: ") + userErrorMessage(std::current_exception()));
    }
    redraw([this] { groupListLoading = false; });
}

QCoro::Task<> DesktopHomeState::prepareSelectedGroup()
{
    const auto hold = holdTask();
    // The folder watch moves to the group's folder once its first scan and listing are in; each
    // step is for the group being prepared, even when another is chosen meanwhile.
    SyncContext context = syncContext();
    context.localFolder = co_await ensureSharedFolder(context);
    context.folderId = co_await ensureRemoteSyncFolder(context);
    co_await scanFolder(context.localFolder);
    co_await refreshRemoteFiles(context, true);
    if (!showsGroupOf(context))
        co_return;
    co_await startAsyncFolderSync();
    co_await refreshGroupDetails();
}

QCoro::Task<> DesktopHomeState::refreshGroupDetails()
{
    const auto hold = holdTask();
    if (!memberId || !selectedGroupId)
        co_return;
    const std::optional<qint64> groupId = selectedGroupId;
    try {
        const QString member = QString::number(*memberId);
        QueryItems query{{QStringLiteral("actor_member_id"), member}, {QStringLiteral("member_id"), member}};
        QString path = QStringLiteral("/groups/%1/members").arg(*groupId);
        const nlohmann::json body = co_await getApiJson(std::move(path), std::move(query));
        std::vector<SyncGroupMember> members;
        for (const nlohmann::json& element : readListPayload(body, {"members", "items", "results", "data"})) {
            if (element.is_object())
                members.push_back(SyncGroupMember::fromJson(element));
        }
        // Members and roles of a group no longer shown would grant its rights to the one shown.
        if (selectedGroupId == groupId)
            redraw([&] { groupMembers = std::move(members); });
    } catch (...) {
        rethrowIfStopped(std::current_exception());
        log(QStringLiteral("그룹 상세 불러오기 실패: ") + userErrorMessage(std::current_exception()));
    }
}

QCoro::Task<> DesktopHomeState::selectGroup(SyncGroup group)
{
    const auto hold = holdTask();
    redraw([&] {
        selectedGroupId = group.id;
        selectedGroupName = group.name;
    });
    // Steps that report their own failures do so; any other failure only ends the sequence.
    try {
        co_await loadSelectedGroupShareSettings();
        co_await saveSession();
        co_await prepareSelectedGroup();
    } catch (...) {
        rethrowIfStopped(std::current_exception());
    }
}

std::optional<SyncGroupMember> DesktopHomeState::currentGroupMember() const
{
    if (!memberId)
        return std::nullopt;
    const auto found = std::find_if(groupMembers.begin(), groupMembers.end(),
                                    [this](const SyncGroupMember& member) { return member.memberId == *memberId; });
    if (found == groupMembers.end())
        return std::nullopt;
    return *found;
}

bool DesktopHomeState::canCleanRemoteFiles() const
{
    const auto member = currentGroupMember();
    if (!member)
        return false;
    const QString role = member->role.trimmed().toLower();
    return role == QStringLiteral("owner") || role == QStringLiteral("admin") || role == QStringLiteral("manager");
}

}
