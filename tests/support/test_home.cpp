/*
 * Builds the fixtures that run a real DesktopHomeState on surroundings a test controls: a
 * temporary preference store, a recording view, a settable clock and chosen environment variables.
 * A TestHome constructor fills its members first, then services() bundles them and the controller
 * is made from that bundle. The free functions read the activity log back or put the controller
 * and the fake service into a matching signed-in state.
 */
#include "support/test_home.h"

#include "core/credential_protector.h"
#include "core/preference_store.h"
#include "fakeservice/fake_service.h"
#include "support/home_state_test_access.h"

namespace dovetrail::test {

QStringList activityLines(const DesktopHomeState& home)
{
    QStringList lines;
    for (const ActivityLine& line : home.activityLog())
        lines << activityPageLine(line);
    return lines;
}

QList<bool> noticeFlags(const DesktopHomeState& home)
{
    QList<bool> flags;
    for (const ActivityLine& line : home.activityLog())
        flags << (line.kind == ActivityLine::Kind::notice);
    return flags;
}

Environment fakeEnvironment(std::map<QString, QString> variables, QString currentDirectory)
{
    return {
        [variables = std::move(variables)](const QString& name) -> std::optional<QString> {
            // A name missing from the map gives nullopt, while one set to an empty text gives that
            // text, so unset and empty stay distinct.
            const auto found = variables.find(name);
            if (found == variables.end())
                return std::nullopt;
            return found->second;
        },
        [currentDirectory] { return currentDirectory; },
    };
}

// reopen() uses the folder, so dir must stay declared before store: members are initialised in
// declaration order.
TempStore::TempStore() : store(reopen()) {}

std::shared_ptr<PreferenceStore> TempStore::reopen() const
{
    return PreferenceStore::open(filePath(), platformCredentialProtector(dir.path()));
}

QString TempStore::filePath() const
{
    return dir.filePath(QStringLiteral("preferences.sqlite3"));
}

TestHome::TestHome(std::map<QString, QString> environment) : environment(std::move(environment))
{
    home = std::make_unique<DesktopHomeState>(services());
}

TestHome::TestHome(FakeService& service, RequestTimeouts timeouts, std::map<QString, QString> environment)
    : environment(std::move(environment)), network(service.networkManager()), timeouts(timeouts)
{
    // The parameter of the same name has been moved from, hence this->. HOME must be set before
    // services() runs, because the controller gets a copy of the map.
    if (this->environment.empty())
        this->environment[QStringLiteral("HOME")] = temp.dir.filePath(QStringLiteral("home"));
    home = std::make_unique<DesktopHomeState>(services());
    home->apiBaseUrlInput.setText(service.baseUrl());
}

HomeServices TestHome::services()
{
    HomeServices services;
    services.preferences = temp.store;
    services.view = &view;
    // Reads now at each call, so a test can move the time after the controller exists. The
    // captured this also means the fixture must stay at its address.
    services.clock = [this] { return now; };
    services.environment = fakeEnvironment(environment);
    services.network = network;
    services.timeouts = timeouts;
    return services;
}

void enterGroupFolder(DesktopHomeState& home, FakeService& service, qint64 memberId, qint64 groupId, qint64 folderId)
{
    service.edit([&](FakeModel& model) {
        for (FakeGroup& group : model.groups) {
            if (group.id == groupId) {
                group.syncFolderId = folderId;
                testAccess(home).group().selectedGroupName = group.name;
            }
        }
        for (const FakeMember& member : model.members) {
            if (member.id == memberId)
                testAccess(home).session().apiToken = member.token;
        }
    });
    // These ids are set even when the loops above matched nothing, which would leave the name or
    // token as it was, so the group and member must already be in the model.
    testAccess(home).session().memberId = memberId;
    testAccess(home).group().selectedGroupId = groupId;
    testAccess(home).group().syncFolderId = folderId;
}

}
