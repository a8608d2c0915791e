/*
 * Tests how requests to the service are built and how they fail. The first tests check headers,
 * query and address without any traffic. The others run a home state against a FakeService that is
 * told to delay, hang or drop an answer, or that shows an untrusted certificate. They then compare
 * what the view was shown, what the activity log holds and what the session contains. Faults have
 * to be injected before the request starts, and tests that skip the login put the member and token
 * into the session themselves.
 */
#include "core/app_error.h"
#include "core/app_strings.h"
#include "core/operation_stop.h"
#include "fakeservice/fake_service.h"
#include "service/api_request.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

TEST(ApiRequest, HeadersLeaveOutEmptyKeyAndToken)
{
    using H = ApiHeaders;
    const QString json = QStringLiteral("application/json");
    // Key and token are trimmed first, and a header whose value ends up empty is left out
    // altogether. A missing token (nullopt) and a blank one therefore give the same result.
    EXPECT_EQ(apiHeaders(QStringLiteral(" key "), QStringLiteral(" tok "), json),
              (H{{"X-API-Key", "key"}, {"Authorization", "Bearer tok"}, {"Content-Type", json}}));
    EXPECT_EQ(apiHeaders(QStringLiteral("  "), QStringLiteral("  "), json), (H{{"Content-Type", json}}));
    EXPECT_EQ(apiHeaders(QStringLiteral("key"), std::nullopt, json), (H{{"X-API-Key", "key"}, {"Content-Type", json}}));

    TestHome t;
    // The token is put into the session before serviceClient() is called, and the binary headers
    // must carry it.
    testAccess(*t.home).session().apiToken = QStringLiteral("tok");
    EXPECT_EQ(
        testAccess(*t.home).serviceClient().binaryHeaders,
        (H{{"X-API-Key", "swap-this"}, {"Authorization", "Bearer tok"}, {"Content-Type", "application/octet-stream"}}));
}

TEST(ApiRequest, QueryIsFormEncodedInOrder)
{
    // The new query replaces old=1 instead of adding to it, and the pairs keep their order, b
    // before a. Form encoding turns a space into + and so must write a real + as %2B; é becomes
    // its two UTF-8 bytes, %C3%A9.
    const QUrl url = withQuery(QUrl(QStringLiteral("https://h.example/p?old=1")),
                               {{QStringLiteral("b"), QStringLiteral("a b+c&d=é~*/")}, {QStringLiteral("a"), "1"}});
    EXPECT_EQ(url.toEncoded().toStdString(), "https://h.example/p?b=a+b%2Bc%26d%3D%C3%A9~*%2F&a=1");
    // An empty list removes the query together with its question mark.
    EXPECT_EQ(withQuery(url, {}).toEncoded().toStdString(), "https://h.example/p");
}

TEST(ApiRequest, ApiUriWritesTheNormalisedBaseBack)
{
    TestHome t;
    t.home->apiBaseUrlInput.setText(QStringLiteral("  https://api.example.com/v1//  "));
    EXPECT_EQ(testAccess(*t.home).apiUri(QStringLiteral("/groups")).toString(),
              QStringLiteral("https://api.example.com/v1/groups"));
    // The cleaned address also lands in the input field, so the user sees the one in use. A
    // refused address, as below, throws before the field is touched and leaves the typed text for
    // correction.
    EXPECT_EQ(t.home->apiBaseUrlInput.text(), QStringLiteral("https://api.example.com/v1"));

    t.home->apiBaseUrlInput.setText(QStringLiteral("http://api.example.com"));
    EXPECT_THROW(testAccess(*t.home).apiUri(QStringLiteral("/groups")), UserError);
    EXPECT_EQ(t.home->apiBaseUrlInput.text(), QStringLiteral("http://api.example.com"));
}

using namespace std::chrono_literals;

Fault fault(Fault::Kind kind)
{
    Fault result;
    result.kind = kind;
    return result;
}

// Fills the session directly, without a login request. The token is that of the first member in
// the service, whatever memberId says, so a member must have been added before and memberId should
// be that member's.
void signIn(TestHome& t, FakeService& service, qint64 memberId)
{
    testAccess(*t.home).session().memberId = memberId;
    testAccess(*t.home).session().apiToken = service.model().members.front().token;
}

TEST(ApiRequest, SlowAnswerTimesOutAndTheLateAnswerChangesNothing)
{
    FakeService service;
    service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    // A sign-in that waited for this answer would succeed: the failure shows the time-out ended it.
    service.injectFault(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                        {Fault::Kind::Delay, 0, {}, {}, 3s, 1});
    // The first time-out is for account requests such as the login, the second for listings. Both
    // are 300 ms, a tenth of the 3 s delay.
    TestHome t(service, RequestTimeouts{300ms, 300ms});
    t.home->loginIdInput.setText(QStringLiteral("kim"));
    t.home->passwordInput.setText(QStringLiteral("pw"));
    int changes = 0;
    QObject::connect(t.home.get(), &DesktopHomeState::changed, [&] { ++changes; });

    QElapsedTimer clock;
    clock.start();
    runTask(t.home->login());
    const qint64 elapsed = clock.elapsed();

    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(elapsed, 280);
    // The message gives the time-out in seconds, so 300 ms reads 0.3.
    const QString timeout = fixedTexts::serviceTimedOut.arg(QStringLiteral("0.3"));
    EXPECT_EQ(t.view.events, QStringList{QStringLiteral("present:") + timeout});
    EXPECT_FALSE(t.home->operation().busy);
    // Delivers the redraw notice of the cleared busy flag, which is already queued.
    QCoreApplication::sendPostedEvents(t.home.get(), QEvent::MetaCall);
    // Taken after the queued notice was delivered; otherwise that notice would arrive during the
    // wait and look like a redraw caused by the late answer.
    const int changesAfterFailure = changes;
    // Past the moment the late answer is sent: it must not sign anybody in, nor redraw.
    waitUntil([&] { return clock.elapsed() > 4000; }, 10s);
    EXPECT_EQ(changes, changesAfterFailure);
    EXPECT_FALSE(t.home->session().loggedIn);
    EXPECT_FALSE(t.home->session().memberId);
    EXPECT_FALSE(t.home->session().apiToken);
    EXPECT_EQ(t.view.events.size(), 1);
    // One request means that the login was not repeated after the time-out and that no group
    // listing followed it.
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST(ApiRequest, ListingTimeOutIsLoggedAsItsFailure)
{
    FakeService service;
    const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/groups"), fault(Fault::Kind::Hang));
    // The account time-out is far longer: a listing that ended well before it ended on its own.
    TestHome t(service, RequestTimeouts{60s, 300ms});
    signIn(t, service, kim);
    QElapsedTimer clock;
    clock.start();
    runTask(t.home->refreshGroups());
    // Half of the 60 s account time-out: far above 300 ms, so a slow machine passes, yet low
    // enough to show that the listing's own limit applied.
    EXPECT_LT(clock.elapsed(), 30000);
    // The line joins the listing's failure text and the time-out text. The fixed 09:05 requires
    // the test home's clock to stand still.
    EXPECT_EQ(activityLines(*t.home), QStringList{QStringLiteral("09:05  ") + fixedTexts::groupsFailed + fixedTexts::serviceTimedOut.arg(QStringLiteral("0.3"))});
    EXPECT_FALSE(t.home->group().groupListLoading);
}

TEST(ApiRequest, CertificateTheTestCaDidNotSignFailsEveryRequest)
{
    FakeService service(FakeService::Certificate::Untrusted);
    const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    TestHome t(service);
    t.home->loginIdInput.setText(QStringLiteral("kim"));
    t.home->passwordInput.setText(QStringLiteral("pw"));
    runTask(t.home->login());
    // The failed login left nobody signed in, so the session is filled by hand for the listing
    // that follows.
    signIn(t, service, kim);
    runTask(t.home->refreshGroups());

    // The second placeholder takes a detail whose wording the test does not fix. It is filled with
    // an empty text here, and the comparisons below look at the start of the line alone.
    const QString refused = fixedTexts::secureConnectionRefused.arg(QStringLiteral("api.dovetrail.test"), QString());
    ASSERT_EQ(t.view.events.size(), 1);
    EXPECT_TRUE(t.view.events[0].startsWith(QStringLiteral("present:") + refused)) << t.view.events[0].toStdString();
    ASSERT_EQ(t.home->activityLog().size(), 2);
    // The log has the newest line first: the listing ran after the login, yet stands at index 0.
    EXPECT_TRUE(activityLines(*t.home)[0].startsWith(QStringLiteral("09:05  ") + fixedTexts::groupsFailed + refused));
    EXPECT_TRUE(activityLines(*t.home)[1].startsWith(QStringLiteral("09:05  ") + refused));
    // The login failure was shown to the user and is flagged as a notice; the listing failure was
    // logged without one. This matches the single view event above.
    EXPECT_EQ(noticeFlags(*t.home), (QList<bool>{false, true}));
    EXPECT_FALSE(t.home->session().loggedIn);
    // The connection fails before any HTTP request is sent, so the service records none.
    EXPECT_TRUE(service.requests().empty());
}

TEST(ApiRequest, DroppedConnectionIsANetworkError)
{
    FakeService service;
    const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/groups"), fault(Fault::Kind::DropConnection));
    TestHome t(service);
    signIn(t, service, kim);
    runTask(t.home->refreshGroups());
    ASSERT_EQ(t.home->activityLog().size(), 1);
    EXPECT_TRUE(activityLines(*t.home)[0].startsWith(
        QStringLiteral("09:05  ") + fixedTexts::groupsFailed + fixedTexts::connectionFailed.arg(QStringLiteral("api.dovetrail.test"), QString())))
        << activityLines(*t.home)[0].toStdString();
}

TEST(ApiRequest, AnswerAfterDisposeChangesNothing)
{
    FakeService service;
    const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/groups"), {Fault::Kind::Delay, 0, {}, {}, 300ms});
    TestHome t(service);
    signIn(t, service, kim);
    // The task starts running at the call and returns at its first wait, so the loading flag is
    // already set before runTask drives it.
    auto refresh = t.home->refreshGroups();
    EXPECT_TRUE(t.home->group().groupListLoading);
    t.home->dispose();
    // Disposing cancels the request in flight.
    EXPECT_THROW(runTask(std::move(refresh)), OperationCancelled);
    EXPECT_TRUE(t.home->group().groups.empty());
    EXPECT_FALSE(t.home->group().selectedGroupId);
    // A cancelled listing is not reported as a failure, unlike the time-out and the dropped
    // connection above.
    EXPECT_TRUE(t.home->activityLog().isEmpty());
    // Aborted, perhaps before it reached the service; never sent again.
    EXPECT_LE(service.requests().size(), 1u);
}

}
}
