/*
 * Checks how the desktop home state loads, selects and switches groups, and who may clean the
 * server's files. The tests that reach the service first fill a fake one, build a TestHome on it,
 * sign a member in through signIn and plant earlier state through testAccess. They then run one
 * task to its end and compare the home state, the activity log and the requests the service
 * recorded. Members have to be added before signIn, which copies the token out of the service's
 * model. The switch test holds one answer back instead, to look at the state halfway.
 */
#include "core/app_strings.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "fakeservice/fake_service.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

using Query = std::vector<std::pair<QString, QString>>;

const QString groupsFailed = fixedTexts::groupsFailed;
const QString unnamed = fixedTexts::unnamedGroup;

// Signs the member in without the sign-in request.
void signIn(TestHome& t, FakeService& service, qint64 memberId)
{
    // The id is set even when the model has no such member; the token then stays as it was.
    testAccess(*t.home).session().memberId = memberId;
    for (const auto& member : service.model().members) {
        if (member.id == memberId)
            testAccess(*t.home).session().apiToken = member.token;
    }
}

// The group's server folder 12 and local folder, as an earlier session saved them.
void saveGroupFolder(TestHome& t, qint64 groupId, const QString& folder)
{
    // SelectGroup's test gives its group folder 5 and expects 12 afterwards, so this saved id has
    // to win over the one in the group.
    t.temp.store->setString(prefKeys::groupSyncFolderIdKey(groupId), QStringLiteral("12"));
    t.temp.store->setString(prefKeys::groupFolderPathKey(groupId), folder);
}

// Keeps the order of the groups, so comparing the result checks their order as well as which ones
// are there.
std::vector<qint64> ids(const std::vector<SyncGroup>& groups)
{
    std::vector<qint64> result;
    for (const auto& group : groups)
        result.push_back(group.id);
    return result;
}

// Builds a fault that answers with this body instead of the service's own. The default status 200
// lets a test send a bad body under a good status.
Fault answer(QByteArray body, int status = 200)
{
    return {Fault::Kind::Status, status, std::move(body)};
}

// Runs three listing shapes, each with numbers as numbers and as text, so six runs have to end in
// the same state and send the same requests.
TEST(Groups, EveryListingShapeGivesTheSameGroupsAndMembers)
{
    for (const ListShape shape : {ListShape::BareList, ListShape::UnderGroups, ListShape::UnderDataItems}) {
        for (const bool numbersAsText : {false, true}) {
            FakeService service;
            service.setListShape(shape);
            service.setNumbersAsText(numbersAsText);
            const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
            const qint64 lee = service.addMember(QStringLiteral("lee"), QStringLiteral("pw"));
            const qint64 team = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")},
                                                                         {lee, QStringLiteral("member")}});
            const qint64 sub = service.addGroup(QStringLiteral("Sub"), {{kim, QStringLiteral("member")}}, team);
            // The front group is Team, added first. Sub gets no folder, so one listing covers both
            // a sync folder id that is set and one that is absent.
            service.edit([&](FakeModel& model) { model.groups.front().syncFolderId = 77; });
            TestHome t(service);
            signIn(t, service, kim);

            // Nothing was selected before, so the refresh also has to choose a group and then load
            // its members and prepare its folder before the task ends.
            runTask(t.home->refreshGroups());

            const auto& home = *t.home;
            const std::string label = "shape " + std::to_string(int(shape)) + (numbersAsText ? " text" : "");
            // An ASSERT, since the lines below index the first two groups and must not run on a
            // shorter list.
            ASSERT_EQ(ids(home.group().groups), (std::vector<qint64>{team, sub})) << label;
            EXPECT_EQ(home.group().groups[0].name, QStringLiteral("Team"));
            EXPECT_EQ(home.group().groups[0].syncFolderId, 77);
            EXPECT_EQ(home.group().groups[0].parentId, std::nullopt);
            EXPECT_EQ(home.group().groups[1].syncFolderId, std::nullopt);
            EXPECT_EQ(home.group().groups[1].parentId, team);
            EXPECT_EQ(home.group().selectedGroupId, team);
            EXPECT_EQ(home.group().selectedGroupName, QStringLiteral("Team"));
            EXPECT_EQ(home.group().syncFolderId, 77);
            // No folder was saved for this group, yet the refresh leaves a path set; the watch
            // line below is built from it.
            EXPECT_TRUE(home.folder().localFolderPath);
            EXPECT_FALSE(home.group().groupListLoading);
            ASSERT_EQ(home.group().groupMembers.size(), 2u) << label;
            EXPECT_EQ(home.group().groupMembers[0].memberId, kim);
            EXPECT_EQ(home.group().groupMembers[1].role, QStringLiteral("member"));
            // Allowed because kim is an owner in Team. In Sub kim is a plain member, so this also
            // depends on the right group's members being loaded.
            EXPECT_TRUE(home.canCleanRemoteFiles());
            // The selected group's folder is prepared, scanned and watched on the way.
            EXPECT_EQ(activityLines(home),
                      (QStringList{QStringLiteral("09:05  ") + fixedTexts::watchStarted + *home.folder().localFolderPath,
                                   QStringLiteral("09:05  ") + fixedTexts::scanDone + QStringLiteral("0") + fixedTexts::scanFileCount}));

            // Only paths under /groups are gathered, so requests for other things on the way do
            // not change the count of two.
            std::vector<RecordedRequest> requests;
            for (const auto& request : service.requests()) {
                if (request.path.startsWith(QStringLiteral("/groups")))
                    requests.push_back(request);
            }
            ASSERT_EQ(requests.size(), 2u);
            const QString member = QString::number(kim);
            EXPECT_EQ(requests[0].path, QStringLiteral("/groups"));
            // The query is a vector of pairs, so the order of the parameters is compared too: the
            // listing sends member_id first, the members request sends actor_member_id first.
            EXPECT_EQ(requests[0].query, (Query{{"member_id", member}, {"actor_member_id", member}}));
            EXPECT_EQ(requests[1].path, QStringLiteral("/groups/%1/members").arg(team));
            EXPECT_EQ(requests[1].query, (Query{{"actor_member_id", member}, {"member_id", member}}));
            for (const auto& request : requests) {
                EXPECT_EQ(request.method, QStringLiteral("GET"));
                EXPECT_TRUE(request.header(QStringLiteral("Authorization")));
                EXPECT_TRUE(request.header(QStringLiteral("X-API-Key")));
            }
        }
    }
}

TEST(Groups, SelectionFollowsTheEarlierChoiceThenTheServiceThenTheFirstGroup)
{
    struct Case {
        QByteArray body;
        // Empty when no group was selected before the refresh.
        std::optional<qint64> earlier;
        std::vector<qint64> groups;
        qint64 selected;
        QString name;
    };
    // In the first body the current group 9 is not listed, so it is put in front, giving 9 and 1,
    // and is selected. With 1 chosen earlier, 9 is still added but 1 stays selected. A lone
    // group_id 7 brings no name and gets the fixed text for unnamed groups. The ids "2" and 2.0
    // both match the listed 2, so nothing is added. The earlier choice 5 is not in its list and
    // the service names no group, so the first one, 1, is taken. List entries that are not objects
    // are skipped.
    const Case cases[] = {
        {R"({"groups": [{"id": 1, "name": "A"}], "current_group": {"id": 9, "name": "Nine"}})", {}, {9, 1}, 9, "Nine"},
        {R"({"groups": [{"id": 1, "name": "A"}], "current_group": {"id": 9, "name": "Nine"}})", 1, {9, 1}, 1, "A"},
        {R"({"group_id": 7, "groups": [{"id": 1, "name": "A"}]})", {}, {7, 1}, 7, unnamed},
        {R"({"current_group_id": "2", "groups": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}]})", {}, {1, 2}, 2,
         "B"},
        {R"({"current_group_id": 2.0, "selected_group_id": "2", "items": [{"id": 1}, {"id": 2, "name": "B"}]})", {},
         {1, 2}, 2, "B"},
        {R"([{"id": 1, "name": "A"}])", 5, {1}, 1, "A"},
        {R"({"data": {"items": [{"id": 1, "name": "A"}, "text", 3, null]}})", {}, {1}, 1, "A"},
        // An empty list keeps a restored selection, whose name stays as it was.
        {R"({"groups": []})", 5, {}, 5, "Earlier"},
    };
    for (const auto& c : cases) {
        FakeService service;
        const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        // The fault stands in for the listing only. The members request goes on to a service that
        // has no groups, so the test counts that it was sent and does not look at what it brought.
        service.injectFault(QStringLiteral("GET"), QStringLiteral("/groups"), answer(c.body));
        TestHome t(service);
        signIn(t, service, kim);
        testAccess(*t.home).group().selectedGroupId = c.earlier;
        // No listed group is called this, so the name check shows whether the refresh replaced it.
        testAccess(*t.home).group().selectedGroupName = QStringLiteral("Earlier");

        runTask(t.home->refreshGroups());

        EXPECT_EQ(ids(t.home->group().groups), c.groups) << c.body.constData();
        EXPECT_EQ(t.home->group().selectedGroupId, c.selected) << c.body.constData();
        EXPECT_EQ(t.home->group().selectedGroupName, c.name) << c.body.constData();
        // The chain after the listing runs for the selected group.
        EXPECT_EQ(service.requests(QStringLiteral("GET"), QStringLiteral("/groups/%1/members").arg(c.selected)).size(),
                  1u);
    }
}

TEST(Groups, FailedListingKeepsTheGroupsAndLogsOneLine)
{
    // The second body has a good entry before the one without an id, and the listing is refused as
    // a whole: group 1 must not replace the planted group 3. This differs from entries that are
    // not objects, which the selection test expects to be skipped.
    const std::pair<Fault, QString> cases[] = {
        {answer(R"({"detail": "Maintenance"})", 503), "Maintenance"},
        {answer(R"([{"id": 1, "name": "ok"}, {"name": "no id"}])"), "A group has no integer id"},
        {answer(R"(<html>)"), ""},
    };
    for (const auto& [fault, message] : cases) {
        FakeService service;
        const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
        service.injectFault(QStringLiteral("GET"), QStringLiteral("/groups"), fault);
        TestHome t(service);
        signIn(t, service, kim);
        // The service knows no group 3, so finding it afterwards shows that the failed listing
        // overwrote nothing.
        testAccess(*t.home).group().groups = {SyncGroup{3, QStringLiteral("Old"), {}, {}}};
        testAccess(*t.home).group().selectedGroupId = 3;
        testAccess(*t.home).group().selectedGroupName = QStringLiteral("Old");

        runTask(t.home->refreshGroups());

        ASSERT_EQ(t.home->activityLog().size(), 1) << fault.body.constData();
        // Only the start of the line is compared, so any further detail after the message is left
        // open.
        EXPECT_TRUE(activityLines(*t.home)[0].startsWith(QStringLiteral("09:05  ") + groupsFailed + message));
        EXPECT_EQ(ids(t.home->group().groups), std::vector<qint64>{3});
        EXPECT_EQ(t.home->group().selectedGroupId, 3);
        EXPECT_EQ(t.home->group().selectedGroupName, QStringLiteral("Old"));
        EXPECT_FALSE(t.home->group().groupListLoading);
        // The one request is the listing itself: after it fails, no members are asked for.
        EXPECT_EQ(service.requests().size(), 1u);
    }
}

TEST(Groups, FailedMemberListingKeepsTheEarlierMembers)
{
    FakeService service;
    const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    // The group has no members, so the service refuses kim's request for its member list.
    const qint64 other = service.addGroup(QStringLiteral("Not mine"), {});
    TestHome t(service);
    signIn(t, service, kim);
    testAccess(*t.home).group().selectedGroupId = other;
    testAccess(*t.home).group().groupMembers = {SyncGroupMember{kim, QStringLiteral("owner")}};

    runTask(testAccess(*t.home).refreshGroupDetails());

    // The service's own words follow the fixed text, so the log tells the reason for the refusal.
    EXPECT_EQ(activityLines(*t.home),
              QStringList{QStringLiteral("09:05  ") + fixedTexts::groupDetailFailed + QStringLiteral("You are not a member of this group")});
    ASSERT_EQ(t.home->group().groupMembers.size(), 1u);
    EXPECT_EQ(testAccess(*t.home).group().groupMembers[0].role, QStringLiteral("owner"));

    // Without a selected group there is nothing to ask for, so the count stays at the one request
    // made above.
    testAccess(*t.home).group().selectedGroupId.reset();
    runTask(testAccess(*t.home).refreshGroupDetails());
    EXPECT_EQ(service.requests().size(), 1u);
}

// The role is matched without regard to case or outer spaces, so " Owner " counts as owner, while
// currentGroupMember still returns the text as it was received.
TEST(Groups, OnlyOwnersAdminsAndManagersMayCleanTheServer)
{
    const std::pair<QString, bool> roles[] = {
        {" Owner ", true}, {"ADMIN", true}, {"manager", true}, {"member", false}, {"viewer", false}, {"", false},
    };
    TestHome t;
    testAccess(*t.home).session().memberId = 17;
    for (const auto& [role, allowed] : roles) {
        // Member 3 is an owner in every round and stands first. A check that took the first
        // member, or any owner, would wrongly let the viewer 17 through.
        testAccess(*t.home).group().groupMembers = {SyncGroupMember{3, QStringLiteral("owner")},
                                                    SyncGroupMember{17, role}};
        EXPECT_EQ(t.home->canCleanRemoteFiles(), allowed) << role.toStdString();
        EXPECT_EQ(testAccess(*t.home).currentGroupMember()->role, role);
    }
    // Now 17 is signed in but not in the list, so there is no current member and no right to
    // clean.
    testAccess(*t.home).group().groupMembers = {SyncGroupMember{3, QStringLiteral("owner")}};
    EXPECT_FALSE(testAccess(*t.home).currentGroupMember());
    EXPECT_FALSE(t.home->canCleanRemoteFiles());
    // The other way round: the list has an owner 17, but nobody is signed in to match it.
    testAccess(*t.home).group().groupMembers = {SyncGroupMember{17, QStringLiteral("owner")}};
    testAccess(*t.home).session().memberId.reset();
    EXPECT_FALSE(t.home->canCleanRemoteFiles());
}

TEST(Groups, SelectGroupLoadsItsSettingsSavesTheSessionAndLoadsMembers)
{
    FakeService service;
    const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    const qint64 team = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("manager")}});
    TestHome t(service);
    signIn(t, service, kim);
    QTemporaryDir folder;
    saveGroupFolder(t, team, folder.path());
    const SyncGroup group{team, QStringLiteral("Team"), 5, {}};
    testAccess(*t.home).group().groups = {group};
    // A selection from before the switch, which must be gone afterwards, since its paths belong to
    // the former group's folder.
    testAccess(*t.home).folder().selectedSyncedPaths = {QStringLiteral("a.txt")};
    // Left by a download that a kill ended a moment ago.
    const QString leftover = folder.filePath(QStringLiteral(".dovetrail/download-00000000000000aa.part"));
    // The directory has to exist first, as opening a file for writing does not create its parent.
    QDir().mkpath(folder.filePath(QStringLiteral(".dovetrail")));
    // Opening creates the empty file, and the temporary QFile closes it at the end of the
    // statement, so no handle is left when the task removes it.
    QFile(leftover).open(QIODevice::WriteOnly);

    runTask(testAccess(*t.home).selectGroup(group));
    EXPECT_FALSE(QFileInfo::exists(leftover));

    EXPECT_EQ(t.home->group().selectedGroupId, team);
    EXPECT_EQ(t.home->group().selectedGroupName, QStringLiteral("Team"));
    EXPECT_EQ(t.home->group().syncFolderId, 12);
    EXPECT_EQ(t.home->folder().localFolderPath, folder.path());
    EXPECT_TRUE(t.home->folder().selectedSyncedPaths.isEmpty());
    // The choice is stored as text under this key.
    EXPECT_EQ(t.temp.store->getString(QStringLiteral("group_id")), QString::number(team));
    EXPECT_TRUE(t.home->canCleanRemoteFiles());
    const QString members = QStringLiteral("/groups/%1/members").arg(team);
    // This count is also the starting point for the second home below, which shares the service.
    EXPECT_EQ(service.requests(QStringLiteral("GET"), members).size(), 1u);

    // A step that fails without reporting itself ends the sequence quietly.
    TestHome quiet(service);
    signIn(quiet, service, kim);
    // With this base address the second home's requests do not arrive at the fake service.
    quiet.home->apiBaseUrlInput.setText(QStringLiteral("https://10.0.0.1"));
    runTask(testAccess(*quiet.home).selectGroup(group));
    // The group is selected before the failing step and stays selected. The members count is still
    // the 1 from the first home, and neither the log nor the view shows anything.
    EXPECT_EQ(quiet.home->group().selectedGroupId, team);
    EXPECT_TRUE(quiet.home->activityLog().isEmpty());
    EXPECT_TRUE(quiet.view.events.isEmpty());
    EXPECT_EQ(service.requests(QStringLiteral("GET"), members).size(), 1u);
}

// Choosing another group drops what was shown of the one before at once: until the new group's
// members and lists arrive, Clean server is not offered and Delete selected has nothing to send.
TEST(Groups, SwitchDropsThePreviousGroupsDataAtOnce)
{
    FakeService service;
    const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    const qint64 owned = service.addGroup(QStringLiteral("Owned"), {{kim, QStringLiteral("owner")}});
    const qint64 joined = service.addGroup(QStringLiteral("Joined"), {{kim, QStringLiteral("member")}});
    TestHome t(service);
    signIn(t, service, kim);
    QTemporaryDir folder;
    saveGroupFolder(t, joined, folder.path());
    const SyncGroup next{joined, QStringLiteral("Joined"), 12, {}};
    DesktopHomeState& home = *t.home;
    testAccess(home).group().groups = {SyncGroup{owned, QStringLiteral("Owned"), 5, {}}, next};
    testAccess(home).group().selectedGroupId = owned;
    // Kim owns the former group but is a plain member of the next one, so rights carried over by
    // mistake would show.
    testAccess(home).group().groupMembers = {SyncGroupMember{kim, QStringLiteral("owner")}};
    testAccess(home).folder().localFiles = {LocalFileEntry{QStringLiteral("a.txt"), 1, {}, {}}};
    testAccess(home).folder().remoteFiles = {RemoteFileEntry{7, QStringLiteral("a.txt"), kim}};
    testAccess(home).folder().selectedSyncedPaths = {QStringLiteral("a.txt")};
    // Makes sure cleaning was allowed before, so that the later refusals are due to the switch.
    ASSERT_TRUE(home.canCleanRemoteFiles());
    const QString members = QStringLiteral("/groups/%1/members").arg(joined);
    // The members answer is held until releaseHeld, which keeps the switch open for the checks in
    // between.
    service.injectFault(QStringLiteral("GET"), members, {Fault::Kind::Hold});

    // The checks that follow do not wait for anything, so the old data has to be dropped before
    // the task first waits for an answer.
    StartedTask<void> switching(testAccess(home).selectGroup(next));
    EXPECT_EQ(home.group().selectedGroupId, joined);
    EXPECT_TRUE(home.group().groupMembers.empty());
    EXPECT_TRUE(home.folder().localFiles.empty());
    EXPECT_TRUE(home.folder().remoteFiles.empty());
    EXPECT_TRUE(home.folder().selectedSyncedPaths.isEmpty());
    EXPECT_FALSE(home.canCleanRemoteFiles());
    // Once the request has arrived, the switch is waiting on the held answer, and the lines below
    // run in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return !service.requests(QStringLiteral("GET"), members).empty(); }));
    // Selects the path again, as a member could during the wait. The former group's remote entry 7
    // for a.txt is gone, so no delete may be sent for it.
    testAccess(home).folder().selectedSyncedPaths = {QStringLiteral("a.txt")};
    runTask(home.deleteSelectedSyncedFiles());
    EXPECT_TRUE(service.requests(QStringLiteral("DELETE"), QStringLiteral("/sync/files/7")).empty());
    EXPECT_FALSE(home.canCleanRemoteFiles());

    // Has to come before result, which waits for the switch to end and so for the held answer.
    service.releaseHeld();
    switching.result();
    ASSERT_EQ(home.group().groupMembers.size(), 1u);
    // Still refused, but now because kim's loaded role is member and no longer because the list is
    // empty.
    EXPECT_FALSE(home.canCleanRemoteFiles());
}

}
}
