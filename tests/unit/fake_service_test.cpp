/*
 * Exercises the fake HTTPS service that stands in for the real one, by sending it real requests
 * through its own network manager. The fixture fills the model with two members and a group, and
 * send() turns the event loop until the reply ends and condenses it into an Answer. Tests then
 * compare that answer with the service's model and its record of received requests. They change
 * behaviour through edit(), the listing settings and injected faults, which have to be in place
 * before the request they should affect.
 */
#include "fakeservice/fake_service.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

namespace dovetrail::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// What is left of a reply once it is destroyed. status stays 0 when no HTTP response came, as
// after a failed handshake, and finished is false when the time-out ended the wait.
struct Answer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    bool finished = false;

    // Throws on a body that is not JSON, which GoogleTest reports as a failure of the test, so
    // check the status first where the body may be something else.
    json parsed() const { return json::parse(body.toStdString()); }
};

// Sends one request and turns the event loop until it finishes, or aborts it after the time-out.
Answer send(QNetworkAccessManager* network, const QString& url, const QByteArray& method = "GET",
    const std::vector<std::pair<QByteArray, QByteArray>>& headers = {}, const QByteArray& body = {},
    std::chrono::milliseconds timeout = 30s)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // sendCustomRequest takes the verb as data, so one function serves GET, POST, PUT and DELETE.
    // The reply is owned here and must not outlive this call, since everything needed is copied
    // into the Answer.
    std::unique_ptr<QNetworkReply> reply(network->sendCustomRequest(request, method, body));
    Answer answer;
    answer.finished = waitUntil([&] { return reply->isFinished(); }, timeout);
    // An unfinished reply has no error yet; aborting gives it OperationCanceledError, which the
    // next line picks up.
    if (!answer.finished)
        reply->abort();
    answer.error = reply->error();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    return answer;
}

// GoogleTest builds a new fixture for each test, so model changes, faults and recorded requests do
// not carry over from one test to the next.
class FakeServiceTest : public testing::Test {
protected:
    FakeServiceTest()
    {
        kim = fake.addMember(QStringLiteral("kim"), QStringLiteral("secret"), QStringLiteral("Kim"));
        lee = fake.addMember(QStringLiteral("lee"), QStringLiteral("secret2"));
        // Kim comes first and lee second, an order that the member listing test relies on. Lee's
        // role has blanks and a capital on purpose: it must still grant an owner's rights and yet
        // be listed unchanged.
        group = fake.addGroup(
            QStringLiteral("Design"), {{kim, QStringLiteral("member")}, {lee, QStringLiteral(" Owner ")}});
        // The group was added on the line before, so it is the last one. This ties it to the
        // folder id that the file tests use.
        fake.edit([this](FakeModel& model) { model.groups.back().syncFolderId = folder; });
    }

    // Reads the token from the model, so tests need no sign-in. An unknown id gives an empty
    // string, and the header built from it is then a bearer without a token, which the service
    // answers with 401.
    QString tokenOf(qint64 memberId) const
    {
        for (const auto& member : fake.model().members) {
            if (member.id == memberId)
                return member.token;
        }
        return {};
    }

    // The full set of credentials for acting as this member. The content type matters for uploads,
    // which pass their own instead of JSON.
    std::vector<std::pair<QByteArray, QByteArray>> headersOf(
        qint64 memberId, const QByteArray& type = "application/json") const
    {
        return {{"X-API-Key", "swap-this"}, {"Authorization", "Bearer " + tokenOf(memberId).toUtf8()},
            {"Content-Type", type}};
    }

    Answer get(const QString& pathAndQuery, qint64 memberId)
    {
        return send(network, fake.baseUrl() + pathAndQuery, "GET", headersOf(memberId));
    }

    // Must be declared before network, whose initializer calls it: members are initialized in the
    // order of declaration.
    FakeService fake;
    QNetworkAccessManager* network = fake.networkManager();
    qint64 kim = 0;
    qint64 lee = 0;
    qint64 group = 0;
    qint64 folder = 77;
};

TEST_F(FakeServiceTest, AnswersOverTlsForTheTestHostName)
{
    // arg() replaces both occurrences of %1, so the member asks about himself as the acting member
    // too.
    const Answer answer = get(QStringLiteral("/groups?member_id=%1&actor_member_id=%1").arg(kim), kim);

    ASSERT_EQ(answer.error, QNetworkReply::NoError) << answer.body.toStdString();
    EXPECT_EQ(answer.status, 200);
    const json groups = answer.parsed().at("groups");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].at("id"), group);
    EXPECT_EQ(groups[0].at("folder_id"), folder);
    // The Host header shows that the client addressed the service by its test name and not by a
    // loopback address.
    EXPECT_EQ(
        fake.requests().at(0).header(QStringLiteral("host")), QStringLiteral("api.dovetrail.test:%1").arg(fake.port()));
}

TEST_F(FakeServiceTest, CertificateNotSignedByTheTestCaFailsWithoutAnAnswer)
{
    // A second service with its own manager; the fixture's one plays no part here. The handshake
    // breaks off before any HTTP is exchanged, hence status 0 and an empty request record.
    FakeService untrusted(FakeService::Certificate::Untrusted);
    const Answer answer = send(untrusted.networkManager(), untrusted.baseUrl() + QStringLiteral("/groups"));

    EXPECT_EQ(answer.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(answer.status, 0);
    EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(FakeServiceTest, OtherHostsAreNeverContacted)
{
    const Answer answer = send(network, QStringLiteral("https://api.dovetrail.app/groups"));

    // Only the presence of an error is required, not its kind. The empty record in the next check
    // shows that the request was not redirected to the fake either.
    EXPECT_NE(answer.error, QNetworkReply::NoError);
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(FakeServiceTest, ChecksApiKeyThenBearerToken)
{
    const QByteArray token = "Bearer " + tokenOf(kim).toUtf8();
    struct Case {
        const char* name;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        int status;
    };
    // Each refused row spoils one credential and leaves the other valid or absent, so both are
    // needed for the 200 in the last row. A bearer header with nothing after the word counts as no
    // token.
    const std::vector<Case> cases = {
        {"no API key", {{"Authorization", token}}, 401},
        {"wrong API key", {{"X-API-Key", "other"}, {"Authorization", token}}, 401},
        {"no token", {{"X-API-Key", "swap-this"}}, 401},
        {"wrong token", {{"X-API-Key", "swap-this"}, {"Authorization", "Bearer nope"}}, 401},
        {"bearer without token", {{"X-API-Key", "swap-this"}, {"Authorization", "Bearer "}}, 401},
        {"key and token", {{"X-API-Key", "swap-this"}, {"Authorization", token}}, 200},
    };
    for (const auto& c : cases) {
        const Answer answer
            = send(network, fake.baseUrl() + QStringLiteral("/members/%1/storage").arg(kim), "GET", c.headers);
        EXPECT_EQ(answer.status, c.status) << c.name;
        // Refusals must carry a text under "detail"; the body of the accepted row is of no
        // interest here.
        if (c.status == 401) {
            EXPECT_TRUE(answer.parsed().at("detail").is_string()) << c.name;
        }
    }
}

TEST_F(FakeServiceTest, SignUpThenSignInHandsOutTheNewMembersToken)
{
    // Registering and signing in happen before the member has a token, so the API key alone must
    // be enough.
    const std::vector<std::pair<QByteArray, QByteArray>> keyOnly
        = {{"X-API-Key", "swap-this"}, {"Content-Type", "application/json"}};
    const Answer signUp = send(network, fake.baseUrl() + QStringLiteral("/auth/register"), "POST", keyOnly,
        R"({"login_id":"park","password":"pw","platform":"windows","device_label":"Dovetrail Desktop",)"
        R"("name":"Park","email":"p@x.test"})");
    const Answer signIn = send(network, fake.baseUrl() + QStringLiteral("/auth/login"), "POST", keyOnly,
        R"({"login_id":"park","password":"pw","platform":"windows","device_label":"Dovetrail Desktop"})");
    // Differs from the right password only in its capitals, so the comparison has to be
    // case-sensitive.
    const Answer wrongPassword = send(network, fake.baseUrl() + QStringLiteral("/auth/login"), "POST", keyOnly,
        R"({"login_id":"park","password":"PW"})");

    ASSERT_EQ(signUp.status, 201) << signUp.body.toStdString();
    ASSERT_EQ(signIn.status, 200) << signIn.body.toStdString();
    EXPECT_EQ(signIn.parsed().at("member").at("id"), signUp.parsed().at("member").at("id"));
    EXPECT_EQ(signIn.parsed().at("member").at("name"), "Park");
    // Signing in returns the token given at registration and does not issue another, so a token
    // obtained earlier stays valid.
    EXPECT_EQ(signIn.parsed().at("token"), signUp.parsed().at("token"));
    EXPECT_EQ(wrongPassword.status, 401);
}

TEST_F(FakeServiceTest, PasswordResetIsOfferedOnlyOnItsConfiguredPaths)
{
    const std::vector<std::pair<QByteArray, QByteArray>> keyOnly = {{"X-API-Key", "swap-this"}};
    const QByteArray body
        = R"({"login_id":"kim","email":"k@x.test","platform":"windows","device_label":"Dovetrail Desktop"})";
    auto statusOf = [&](const char* path) {
        return send(network, fake.baseUrl() + QLatin1String(path), "POST", keyOnly, body).status;
    };

    EXPECT_EQ(statusOf("/auth/password-reset"), 404);
    EXPECT_EQ(statusOf("/auth/forgot-password"), 200);
    EXPECT_EQ(statusOf("/auth/password/forgot"), 404);
    // Assigning replaces the whole list, so the path that answered 200 before must now give 404
    // while the new one opens.
    fake.edit([](FakeModel& model) { model.passwordResetPaths = {QStringLiteral("/auth/password/forgot")}; });
    EXPECT_EQ(statusOf("/auth/forgot-password"), 404);
    EXPECT_EQ(statusOf("/auth/password/forgot"), 200);
}

TEST_F(FakeServiceTest, RecordsQueryInOrderHeadersAndBodyOfAnUpload)
{
    // Written already encoded, to test the decoding of a query: %5C is a backslash, a bare + is a
    // blank, %2B is a plus sign and %ED%95%9C is the UTF-8 form of U+D55C. The service must see
    // "a\b c+d", that character and ".txt".
    const QString url = fake.baseUrl() + QStringLiteral("/sync/files?member_id=") + QString::number(kim)
        + QStringLiteral("&folder_id=") + QString::number(folder)
        + QStringLiteral("&relative_path=a%5Cb+c%2Bd%ED%95%9C.txt&modified_at=2026-03-01T00%3A05%3A00.000Z");
    const Answer upload
        = send(network, url, "PUT", headersOf(kim, "application/octet-stream"), QByteArray("\x00\x01bytes", 7));

    ASSERT_EQ(upload.status, 201) << upload.body.toStdString();
    const RecordedRequest request = fake.requests("PUT", QStringLiteral("/sync/files")).at(0);
    const std::vector<std::pair<QString, QString>> query = {
        {QStringLiteral("member_id"), QString::number(kim)},
        {QStringLiteral("folder_id"), QString::number(folder)},
        {QStringLiteral("relative_path"), QStringLiteral("a\\b c+d") + QChar(0xD55C) + QStringLiteral(".txt")},
        {QStringLiteral("modified_at"), QStringLiteral("2026-03-01T00:05:00.000Z")},
    };
    // Compared as a sequence of pairs, so the order of the parameters counts as well as their
    // values.
    EXPECT_EQ(request.query, query);
    // The name is looked up in lower case although it was sent with capitals.
    EXPECT_EQ(request.header(QStringLiteral("content-type")), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(request.header(QStringLiteral("x-api-key")), QStringLiteral("swap-this"));
    EXPECT_EQ(request.body, QByteArray("\x00\x01bytes", 7));

    const FakeFile stored = fake.model().files.at(0);
    // The file is stored under the decoded path, backslash included, and not under the text of the
    // URL.
    EXPECT_EQ(stored.relativePath, query[2].second);
    EXPECT_EQ(stored.uploaderId, kim);
    const Answer download = get(QStringLiteral("/sync/files/%1/download?member_id=%2").arg(stored.id).arg(kim), kim);
    EXPECT_EQ(download.body, QByteArray("\x00\x01bytes", 7));
}

TEST_F(FakeServiceTest, RegistersOneSyncFolderPerGroup)
{
    // A fresh group has no sync folder yet, unlike the fixture's, so the first registration really
    // creates one. Only kim belongs to it, which makes lee the stranger below.
    const qint64 newGroup = fake.addGroup(QStringLiteral("New"), {{kim, QStringLiteral("member")}});
    const QByteArray body = QStringLiteral(R"({"member_id":%1,"group_id":%2,"group_name":"New","name":"desktop",)"
                                           R"("device_type":"windows","local_identifier":null})")
                                .arg(kim)
                                .arg(newGroup)
                                .toUtf8();
    auto registerFolder
        = [&] { return send(network, fake.baseUrl() + QStringLiteral("/folders"), "POST", headersOf(kim), body); };

    const Answer first = registerFolder();
    // Repeating the same request creates nothing: it answers 200 instead of 201, with the id of
    // the existing folder.
    const Answer second = registerFolder();
    const Answer stranger = send(network, fake.baseUrl() + QStringLiteral("/folders"), "POST", headersOf(lee),
        QStringLiteral(R"({"member_id":%1,"group_id":%2})").arg(lee).arg(newGroup).toUtf8());

    ASSERT_EQ(first.status, 201) << first.body.toStdString();
    const qint64 folderId = first.parsed().at("id").get<qint64>();
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.parsed().at("id"), folderId);
    // newGroup was added last, so back() is the group just registered.
    EXPECT_EQ(fake.model().groups.back().syncFolderId, folderId);
    EXPECT_EQ(stranger.status, 403);
    const Answer usage
        = get(QStringLiteral("/sync/files/storage?member_id=%1&folder_id=%2").arg(kim).arg(folderId), kim);
    EXPECT_EQ(usage.parsed().at("file_count"), 0);
}

TEST_F(FakeServiceTest, DeletingIsForTheUploaderOrAGroupManager)
{
    const qint64 leesFile = fake.addFile(folder, QStringLiteral("lee.txt"), lee, "l");
    const qint64 kimsFile = fake.addFile(folder, QStringLiteral("kim.txt"), kim, "k");
    // Sends the request with the same member in the query and in the token, and returns only the
    // status.
    auto remove = [&](qint64 fileId, qint64 memberId) {
        return send(network, fake.baseUrl() + QStringLiteral("/sync/files/%1?member_id=%2").arg(fileId).arg(memberId),
            "DELETE", headersOf(memberId))
            .status;
    };

    // Kim is a plain member, so he may delete his own file but not lee's. The second try on his
    // file gives 404 because it is gone, and not 403.
    EXPECT_EQ(remove(leesFile, kim), 403);
    EXPECT_EQ(remove(kimsFile, kim), 200);
    EXPECT_EQ(remove(kimsFile, kim), 404);
    const qint64 othersFile = fake.addFile(folder, QStringLiteral("again.txt"), kim, "k");
    EXPECT_EQ(remove(othersFile, lee), 200);  // the owner, whose role has blanks and capitals
    // The refused deletion must have left lee's file in place.
    ASSERT_EQ(fake.model().files.size(), 1u);
    EXPECT_EQ(fake.model().files[0].id, leesFile);
}

TEST_F(FakeServiceTest, ListingsTakeTheConfiguredShapeAndNumberForm)
{
    // Set straight in the model, so that current_group can be recognized in the answers by a known
    // number.
    fake.edit([](FakeModel& model) { model.currentGroupId = 9; });
    const QString groups = QStringLiteral("/groups?member_id=%1&actor_member_id=%1").arg(kim);

    fake.setListShape(ListShape::BareList);
    EXPECT_EQ(get(groups, kim).parsed().at(0).at("id"), group);
    fake.setListShape(ListShape::UnderDataItems);
    const json wrapped = get(groups, kim).parsed();
    // In this shape the list moves under data.items, while current_group stays at the top level.
    EXPECT_EQ(wrapped.at("data").at("items").at(0).at("id"), group);
    EXPECT_EQ(wrapped.at("current_group").at("id"), 9);
    fake.setListShape(ListShape::UnderGroups);
    // Affects the listings and the storage figures alike: ids and byte counts become JSON strings.
    // The setting stays on for the requests that follow.
    fake.setNumbersAsText(true);
    const json texts = get(groups, kim).parsed();
    EXPECT_EQ(texts.at("groups").at(0).at("id"), std::to_string(group));
    EXPECT_EQ(texts.at("current_group").at("id"), "9");
    const json members
        = get(QStringLiteral("/groups/%1/members?actor_member_id=%2&member_id=%2").arg(group).arg(kim), kim).parsed();
    EXPECT_EQ(members.at("members").at(1).at("role"), " Owner ");
    EXPECT_EQ(members.at("members").at(1).at("member_id"), std::to_string(lee));
    const json usage = get(QStringLiteral("/members/%1/storage").arg(kim), kim).parsed();
    // The default quota of 1 GiB, 1024 * 1024 * 1024 bytes, in text form.
    EXPECT_EQ(usage.at("quota_bytes"), "1073741824");
}

TEST_F(FakeServiceTest, StatusFaultAnswersItsBodyForAsManyRequestsAsAsked)
{
    // Kind is left at its default, which answers with the given status and body. A 200 with broken
    // JSON reaches the client's parser, where an error status might stop earlier.
    Fault fault;
    fault.status = 200;
    fault.body = "[not json";
    fault.times = 1;
    fake.injectFault(QStringLiteral("GET"), QStringLiteral("/sync/files"), fault);
    const QString listing = QStringLiteral("/sync/files?member_id=%1&folder_id=%2").arg(kim).arg(folder);

    const Answer faulty = get(listing, kim);
    const Answer normal = get(listing, kim);

    EXPECT_EQ(faulty.status, 200);
    EXPECT_EQ(faulty.body, "[not json");
    EXPECT_EQ(normal.status, 200);
    // The fault is used up after one request, and the folder has no files, so the normal answer is
    // an empty list.
    EXPECT_EQ(normal.parsed(), json::array());
    // Requests answered by a fault are recorded like others.
    EXPECT_EQ(fake.requests().size(), 2u);
}

TEST_F(FakeServiceTest, DelayFaultAnswersNormallyAfterTheDelay)
{
    Fault fault;
    fault.kind = Fault::Kind::Delay;
    fault.delay = 300ms;
    fake.injectFault(QStringLiteral("GET"), QStringLiteral("/members/%1/storage").arg(kim), fault);

    QElapsedTimer timer;
    timer.start();
    const Answer answer = get(QStringLiteral("/members/%1/storage").arg(kim), kim);

    // Only a lower bound: a busy machine may take longer, but not less than the 300 ms asked for.
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.parsed().at("used_bytes"), 0);
}

TEST_F(FakeServiceTest, HangFaultNeverAnswersWhileOtherRequestsAreServed)
{
    Fault fault;
    fault.kind = Fault::Kind::Hang;
    fake.injectFault(QStringLiteral("GET"), QStringLiteral("/groups"), fault);
    // Sent without key or token, which would normally be answered with 401. Since it hangs, the
    // fault takes effect before the credentials are checked.
    QNetworkRequest request{QUrl(fake.baseUrl() + QStringLiteral("/groups"))};
    std::unique_ptr<QNetworkReply> hung(network->get(request));
    // The request must have arrived before the other is sent; otherwise its being unfinished would
    // say nothing about the service.
    ASSERT_TRUE(waitUntil([&] { return !fake.requests().empty(); }));

    const Answer other = get(QStringLiteral("/members/%1/storage").arg(kim), kim);

    EXPECT_EQ(other.status, 200);
    EXPECT_FALSE(hung->isFinished());
    hung->abort();
    EXPECT_EQ(hung->error(), QNetworkReply::OperationCanceledError);
}

TEST_F(FakeServiceTest, DropConnectionFaultGivesANetworkErrorEveryTime)
{
    Fault fault;
    fault.kind = Fault::Kind::DropConnection;
    fake.injectFault(QStringLiteral("POST"), QStringLiteral("/folders"), fault);
    // Reuses the object for the second fault. The first must not change with it, since both POST
    // requests below have to be dropped, while only one GET is.
    fault.times = 1;
    fake.injectFault(QStringLiteral("GET"), QStringLiteral("/groups"), fault);
    const QByteArray registration = QStringLiteral(R"({"member_id":%1,"group_id":%2})").arg(kim).arg(group).toUtf8();

    const Answer firstPost
        = send(network, fake.baseUrl() + QStringLiteral("/folders"), "POST", headersOf(kim), registration);
    const Answer secondPost
        = send(network, fake.baseUrl() + QStringLiteral("/folders"), "POST", headersOf(kim), registration);
    const Answer dropped = get(QStringLiteral("/groups"), kim);
    const Answer answered = get(QStringLiteral("/groups"), kim);

    EXPECT_EQ(firstPost.error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(secondPost.error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(answered.status, 200);
    EXPECT_EQ(fake.requests("POST", QStringLiteral("/folders")).size(), 2u);  // never sent again by the client side
    // The dropped request and the answered one are both on record.
    EXPECT_EQ(fake.requests("GET", QStringLiteral("/groups")).size(), 2u);
}

}
}
