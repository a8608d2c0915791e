/*
 * Tests sign-in, sign-up and password reset of the home state against a FakeService. Each test
 * fills the input fields, runs the task to its end and then compares three sides: the requests the
 * service recorded, the session and busy flag of the home, and the notices in the view and the
 * activity log. Injected faults replace the service's own answers, so they must be set before the
 * task runs. The last test also redirects standard error through StderrCapture, to search all of
 * this output for the password and the token.
 */
#include "core/app_strings.h"
#include "core/preference_store.h"
#include "fakeservice/fake_service.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace dovetrail::test {
namespace {

using Query = std::vector<std::pair<QString, QString>>;

const QString badCredentials = fixedTexts::wrongCredentials;

// The test view records a shown message as an event with this prefix, so a test can compare both
// the kind of event and its text.
QString notice(const QString& message)
{
    return QStringLiteral("present:") + message;
}

void fillSignIn(TestHome& t, const QString& loginId, const QString& password)
{
    t.home->loginIdInput.setText(loginId);
    t.home->passwordInput.setText(password);
}

TEST(Authentication, SignInSendsTheBodyAndLoadsTheGroups)
{
    FakeService service;
    const qint64 kim = service.addMember(QStringLiteral("kim"), QStringLiteral(" pw "), QStringLiteral("Kim"));
    const QString token = service.model().members.front().token;
    service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
    TestHome t(service);
    // The login ID is trimmed before it is sent but the password is not: its spaces belong to it,
    // and the member was created with the same ones.
    fillSignIn(t, QStringLiteral("  kim  "), QStringLiteral(" pw "));

    runTask(t.home->login());

    const auto requests = service.requests();
    // At least two, since further listings may follow the group listing.
    ASSERT_GE(requests.size(), 2u);
    const RecordedRequest& signIn = requests[0];
    EXPECT_EQ(signIn.method, QStringLiteral("POST"));
    EXPECT_EQ(signIn.path, QStringLiteral("/auth/login"));
    // Compared as raw text, so the order of the fields and the compact form without spaces count
    // too.
    EXPECT_EQ(signIn.body.toStdString(),
              R"({"login_id":"kim","password":" pw ","platform":"windows","device_label":"Dovetrail Desktop"})");
    EXPECT_EQ(signIn.header(QStringLiteral("X-API-Key")), QStringLiteral("swap-this"));
    EXPECT_EQ(signIn.header(QStringLiteral("Content-Type")), QStringLiteral("application/json; charset=utf-8"));
    // There is no token yet, and the header has to be absent rather than empty. The group listing
    // that follows already carries the new token.
    EXPECT_FALSE(signIn.header(QStringLiteral("Authorization")));
    EXPECT_EQ(requests[1].path, QStringLiteral("/groups"));
    EXPECT_EQ(requests[1].header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + token);
    EXPECT_EQ(requests[1].header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));

    auto& home = *t.home;
    EXPECT_EQ(home.session().memberId, kim);
    EXPECT_EQ(home.session().apiToken, token);
    EXPECT_EQ(home.session().userLabel, QStringLiteral("Kim"));
    EXPECT_TRUE(home.session().loggedIn);
    EXPECT_FALSE(home.operation().busy);
    EXPECT_EQ(home.group().groups.size(), 1u);
    // The log has the newest line first, so the sign-in line was written after anything the group
    // listing may have logged.
    EXPECT_EQ(activityLines(home).first(), QStringLiteral("09:05  ") + fixedTexts::signedIn + QStringLiteral("Kim"));
    EXPECT_TRUE(t.view.events.isEmpty());
    // The member ID is kept as a plain preference, the token through the credential calls of the
    // store.
    EXPECT_EQ(t.temp.store->getString(QStringLiteral("member_id")), QString::number(kim));
    EXPECT_EQ(t.temp.store->getCredential(QStringLiteral("api_token")), token);
}

TEST(Authentication, SignUpSendsNameAndEmailAndStaysInSignUpMode)
{
    FakeService service;
    TestHome t(service);
    t.home->toggleRegisterMode();
    ASSERT_TRUE(t.home->session().registerMode);
    fillSignIn(t, QStringLiteral("lee"), QStringLiteral("secret"));
    t.home->passwordConfirmInput.setText(QStringLiteral("secret"));
    t.home->nicknameInput.setText(QStringLiteral(" Lee "));
    t.home->emailInput.setText(QStringLiteral(" lee@example.com "));

    runTask(t.home->login());

    const auto signUp = service.requests(QStringLiteral("POST"), QStringLiteral("/auth/register"));
    ASSERT_EQ(signUp.size(), 1u);
    // Name and email are trimmed and follow the common fields. The repeated password is compared
    // locally and not sent.
    EXPECT_EQ(signUp[0].body.toStdString(),
              R"({"login_id":"lee","password":"secret","platform":"windows","device_label":"Dovetrail Desktop",)"
              R"("name":"Lee","email":"lee@example.com"})");
    EXPECT_TRUE(t.home->session().loggedIn);
    EXPECT_TRUE(t.home->session().registerMode);
    EXPECT_EQ(t.home->session().userLabel, QStringLiteral("Lee"));
    // The answer to the sign-up signs the new member in by itself, without a second request to the
    // login path.
    EXPECT_TRUE(service.requests(QStringLiteral("POST"), QStringLiteral("/auth/login")).empty());
}

TEST(Authentication, InputChecksShowANoticeWithoutRequest)
{
    struct Case {
        bool registerMode;
        QString loginId, password, confirm, nickname, email;
        QString message;
    };
    const QString enter = fixedTexts::missingCredentials;
    const QString needs = fixedTexts::signUpNeedsProfile;
    const QString mismatch = fixedTexts::passwordMismatch;
    // The third row is wrong in two ways and shows the order of the checks: the blank nickname is
    // reported before the differing passwords. The last row shows that the passwords are compared
    // untrimmed, since "pw" and "pw " do not match.
    const Case cases[] = {
        {false, "   ", "pw", "", "", "", enter},
        {false, "kim", "", "", "", "", enter},
        {true, "kim", "pw", "other", " ", "a@b.c", needs},
        {true, "kim", "pw", "pw", "Kim", "  ", needs},
        {true, "kim", "pw", "pw ", "Kim", "a@b.c", mismatch},
    };
    // One service for all rounds, so the check after the loop covers every case at once. The home
    // is new each time, which keeps events and log lines apart.
    FakeService service;
    for (const auto& c : cases) {
        TestHome t(service);
        testAccess(*t.home).session().registerMode = c.registerMode;
        fillSignIn(t, c.loginId, c.password);
        t.home->passwordConfirmInput.setText(c.confirm);
        t.home->nicknameInput.setText(c.nickname);
        t.home->emailInput.setText(c.email);
        runTask(t.home->login());
        EXPECT_EQ(t.view.events, QStringList{notice(c.message)}) << c.loginId.toStdString();
        EXPECT_EQ(activityLines(*t.home), QStringList{QStringLiteral("09:05  ") + c.message});
        EXPECT_EQ(noticeFlags(*t.home), QList<bool>{true});
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST(Authentication, BlankPasswordIsSentAsTyped)
{
    FakeService service;
    TestHome t(service);
    // Unlike an empty password, one made of spaces passes the input check and reaches the service.
    // No member exists there, so the answer is a refusal.
    fillSignIn(t, QStringLiteral("kim"), QStringLiteral("   "));
    runTask(t.home->login());
    const auto signIn = service.requests(QStringLiteral("POST"), QStringLiteral("/auth/login"));
    ASSERT_EQ(signIn.size(), 1u);
    EXPECT_NE(signIn[0].body.indexOf(R"("password":"   ")"), -1);
    EXPECT_EQ(t.view.events, QStringList{notice(badCredentials)});
}

TEST(Authentication, TwoQuickSubmitsSendOneRequest)
{
    FakeService service;
    service.addMember(QStringLiteral("kim"), QStringLiteral("pw"));
    service.injectFault(QStringLiteral("POST"), QStringLiteral("/auth/login"),
                        {Fault::Kind::Delay, 0, {}, {}, std::chrono::milliseconds(300), 1});
    TestHome t(service);
    fillSignIn(t, QStringLiteral("kim"), QStringLiteral("pw"));

    // The first login is held up for 300 ms and is still waiting when the second one is called.
    // The second ends at once without request or notice, and then the first is driven to its end.
    auto first = t.home->login();
    runTask(t.home->login());
    runTask(std::move(first));

    EXPECT_EQ(service.requests(QStringLiteral("POST"), QStringLiteral("/auth/login")).size(), 1u);
    EXPECT_TRUE(t.home->session().loggedIn);
    EXPECT_TRUE(t.view.events.isEmpty());
}

TEST(Authentication, RejectedSignInShowsTheRightMessage)
{
    struct Case {
        bool registerMode;
        int status;
        QByteArray body;
        QString message;
    };
    // When signing in, 400, 401, 403 and 404 give one fixed text, even if the body has its own, so
    // the answer does not tell which part was wrong. A 500 and all sign-up refusals show the
    // service's message, trimmed.
    const Case cases[] = {
        {false, 401, R"({"detail": "Invalid login ID or password"})", badCredentials},
        {false, 400, "", badCredentials},
        {false, 403, "", badCredentials},
        {false, 404, "", badCredentials},
        {false, 500, R"({"detail": "Database down"})", "Database down"},
        {true, 401, R"({"detail": "Sign-up closed"})", "Sign-up closed"},
        {true, 409, R"({"message": " Taken "})", "Taken"},
    };
    for (const auto& c : cases) {
        FakeService service;
        const QString path = c.registerMode ? QStringLiteral("/auth/register") : QStringLiteral("/auth/login");
        service.injectFault(QStringLiteral("POST"), path, {Fault::Kind::Status, c.status, c.body});
        TestHome t(service);
        testAccess(*t.home).session().registerMode = c.registerMode;
        // The same value in all fields passes the input checks in both modes: nothing is blank,
        // and password and confirmation agree. The request is therefore sent.
        for (TextInput* input : {&t.home->loginIdInput, &t.home->passwordInput, &t.home->passwordConfirmInput,
                                 &t.home->nicknameInput, &t.home->emailInput})
            input->setText(QStringLiteral("x"));
        runTask(t.home->login());
        EXPECT_EQ(t.view.events, QStringList{notice(c.message)}) << c.status;
        EXPECT_FALSE(t.home->session().loggedIn);
        EXPECT_FALSE(t.home->operation().busy);
        // A refused attempt must leave no member ID behind, as later requests would use it.
        EXPECT_FALSE(t.home->session().memberId);
        EXPECT_EQ(activityLines(*t.home), QStringList{QStringLiteral("09:05  ") + c.message});
        EXPECT_EQ(noticeFlags(*t.home), QList<bool>{true});
    }
}

TEST(Authentication, ReadsTheSignInAnswerTolerantly)
{
    struct Case {
        QByteArray body;
        std::optional<qint64> memberId;
        std::optional<QString> token;
        QString label;
    };
    // Numbers may come as text and texts as numbers: "17" becomes 17, and the token 7 becomes "7".
    // The label is the name, else the login_id of the answer, else the typed ID without its
    // spaces.
    const Case cases[] = {
        {R"({"member": {"id": "17", "name": "Kim", "login_id": "kim"}, "token": "t1"})", 17, "t1", "Kim"},
        {R"({"member": {"id": 5, "name": null, "login_id": "kim.lee"}, "token": null})", 5, std::nullopt, "kim.lee"},
        {R"({"member": {"id": 6, "name": 42}, "token": 7})", 6, "7", "42"},
        {R"({"member": {"id": 8}})", 8, std::nullopt, "typed"},
    };
    for (const auto& c : cases) {
        FakeService service;
        service.injectFault(QStringLiteral("POST"), QStringLiteral("/auth/login"), {Fault::Kind::Status, 200, c.body});
        // The service never issued these tokens; the groups are listed all the same.
        service.injectFault(QStringLiteral("GET"), QStringLiteral("/groups"), {Fault::Kind::Status, 200, "[]"});
        TestHome t(service);
        fillSignIn(t, QStringLiteral(" typed "), QStringLiteral("pw"));
        runTask(t.home->login());
        EXPECT_TRUE(t.home->session().loggedIn) << c.body.constData();
        EXPECT_EQ(t.home->session().memberId, c.memberId);
        EXPECT_EQ(t.home->session().apiToken, c.token);
        EXPECT_EQ(t.home->session().userLabel, c.label);
        const auto listing = service.requests(QStringLiteral("GET"), QStringLiteral("/groups"));
        ASSERT_EQ(listing.size(), 1u);
        // The member's number is sent twice, as the member asked about and as the one asking. Each
        // case needs an ID, because the optional is read without a check.
        EXPECT_EQ(listing[0].query, (Query{{"member_id", QString::number(*c.memberId)},
                                           {"actor_member_id", QString::number(*c.memberId)}}));
        EXPECT_EQ(listing[0].header(QStringLiteral("X-API-Key")), QStringLiteral("swap-this"));
        // Without a token, later requests carry only the API key.
        const auto authorization = listing[0].header(QStringLiteral("Authorization"));
        EXPECT_EQ(authorization, c.token ? std::optional(QStringLiteral("Bearer ") + *c.token) : std::nullopt);
    }
}

TEST(Authentication, UnreadableSignInAnswerFailsWithoutSigningIn)
{
    // A member ID that is no number, a member that is no object, a missing member, a list and a
    // page that is not JSON. Status 200 alone must not sign anybody in.
    for (const QByteArray& body : {QByteArray(R"({"member": {"id": "x17"}, "token": "t"})"),
                                  QByteArray(R"({"member": [1], "token": "t"})"), QByteArray(R"({"token": "t"})"),
                                  QByteArray("[]"), QByteArray("<html>ok</html>")}) {
        FakeService service;
        service.injectFault(QStringLiteral("POST"), QStringLiteral("/auth/login"), {Fault::Kind::Status, 200, body});
        TestHome t(service);
        fillSignIn(t, QStringLiteral("kim"), QStringLiteral("pw"));
        runTask(t.home->login());
        EXPECT_FALSE(t.home->session().loggedIn) << body.constData();
        EXPECT_FALSE(t.home->session().memberId);
        // The token in the first bodies is readable, yet must not be kept when the member is not.
        EXPECT_FALSE(t.home->session().apiToken);
        ASSERT_EQ(t.view.events.size(), 1);
        // The notice must not quote the answer, which may hold a token. The search includes the
        // quotation marks because a bare t occurs in ordinary words.
        EXPECT_FALSE(t.view.events[0].contains(QLatin1String("\"t\"")));
        EXPECT_EQ(service.requests().size(), 1u);
    }
}

TEST(Authentication, RejectedBaseUrlStopsBeforeAnyRequest)
{
    FakeService service;
    TestHome t(service);
    // Only the scheme is at fault here, so the refusal comes from the address check that runs
    // before anything is sent.
    t.home->apiBaseUrlInput.setText(QStringLiteral("http://api.dovetrail.test"));
    fillSignIn(t, QStringLiteral("kim"), QStringLiteral("pw"));
    runTask(t.home->login());
    EXPECT_EQ(t.view.events, QStringList{notice(fixedTexts::httpsAddressOnly)});
    EXPECT_TRUE(service.requests().empty());
}

TEST(PasswordReset, TriesThePathsUntilOneIsOffered)
{
    FakeService service;
    TestHome t(service);
    runTask(testAccess(*t.home).requestPasswordReset(QStringLiteral("kim"), QStringLiteral("kim@example.com")));

    const auto requests = service.requests();
    // The first path is not offered by the fake service in its initial state, so the home goes on
    // to the second, which accepts. Both requests carry the same body.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, QStringLiteral("/auth/password-reset"));
    EXPECT_EQ(requests[1].path, QStringLiteral("/auth/forgot-password"));
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, QStringLiteral("POST"));
        EXPECT_EQ(request.body.toStdString(), R"({"login_id":"kim","email":"kim@example.com","platform":"windows",)"
                                              R"("device_label":"Dovetrail Desktop"})");
        EXPECT_TRUE(request.header(QStringLiteral("X-API-Key")));
    }
    const QString done = fixedTexts::passwordResetRequested;
    EXPECT_EQ(t.view.events, QStringList{notice(done)});
    EXPECT_EQ(activityLines(*t.home), QStringList{QStringLiteral("09:05  ") + done});
    EXPECT_FALSE(t.home->operation().busy);
}

TEST(PasswordReset, StopsAtAnAnswerOtherThan404Or405)
{
    struct Case {
        // Paths on which the service accepts a reset; they replace its initial list.
        std::vector<QString> offered;
        std::optional<Fault> firstPathFault;
        // How many requests are expected in all, which tells how far along the paths the home
        // went.
        size_t requests;
        QString message;
    };
    // A 500 on the first path ends the search with its own message, although the second path would
    // work. A 405 counts as not offered, so a second request follows. With no path offered, all
    // four are tried.
    const Case cases[] = {
        {{QStringLiteral("/auth/forgot-password")}, Fault{Fault::Kind::Status, 500, R"({"detail": "Mailer down"})"}, 1,
         "Mailer down"},
        {{QStringLiteral("/auth/forgot-password")}, Fault{Fault::Kind::Status, 405, ""}, 2,
         fixedTexts::passwordResetRequested},
        // No reset path at all: the last 404's message.
        {{}, std::nullopt, 4, "Not Found"},
    };
    for (const auto& c : cases) {
        FakeService service;
        service.edit([&](FakeModel& model) { model.passwordResetPaths = c.offered; });
        if (c.firstPathFault)
            service.injectFault(QStringLiteral("POST"), QStringLiteral("/auth/password-reset"), *c.firstPathFault);
        TestHome t(service);
        runTask(testAccess(*t.home).requestPasswordReset(QStringLiteral("kim"), QStringLiteral("kim@example.com")));
        EXPECT_EQ(service.requests().size(), c.requests);
        EXPECT_EQ(t.view.events, QStringList{notice(c.message)});
        EXPECT_FALSE(t.home->operation().busy);
    }
}

TEST(PasswordReset, DialogAnswerIsTrimmedAndChecked)
{
    FakeService service;
    TestHome t(service);
    // The typed login ID is trimmed and handed to the dialog as its initial value, hence
    // askPasswordReset:kim.
    t.home->loginIdInput.setText(QStringLiteral("  kim "));

    // No answer has been set yet, which stands for a dismissed dialog: nothing is sent and no
    // notice appears.
    runTask(t.home->showForgotPasswordDialog());
    EXPECT_EQ(t.view.events, QStringList{QStringLiteral("askPasswordReset:kim")});

    // Removes the event of the dismissed dialog, so that the next comparison sees the second round
    // alone.
    t.view.events.clear();
    t.view.passwordResetAnswer = std::make_pair(QStringLiteral(" kim "), QStringLiteral("  "));
    runTask(t.home->showForgotPasswordDialog());
    EXPECT_EQ(t.view.events, (QStringList{QStringLiteral("askPasswordReset:kim"),
                                          notice(fixedTexts::missingResetFields)}));
    // Covers both rounds above: neither the dismissed dialog nor the blank email led to a request.
    EXPECT_TRUE(service.requests().empty());

    t.view.passwordResetAnswer = std::make_pair(QStringLiteral(" kim "), QStringLiteral(" kim@example.com "));
    runTask(t.home->showForgotPasswordDialog());
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Looks at the second request, the one on the path that accepts. Both values must arrive
    // without their outer spaces.
    EXPECT_NE(requests[1].body.indexOf(R"({"login_id":"kim","email":"kim@example.com",)"), -1);
}

// Everything written to standard error (file descriptor 2) while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        // The file has to be open before its descriptor can take the place of 2. Flushing first
        // sends text that is still buffered to the old target, so it does not end up in the
        // capture.
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    // Runs before the members are destroyed, so descriptor 2 points back to its old target by the
    // time the temporary file goes away.
    ~StderrCapture() { restore(); }

    // Ends the capture: what is written afterwards goes to the old target. The file is opened
    // again by name because the redirected descriptor shares its position with file_, which by
    // then stands at the end.
    QByteArray text()
    {
        restore();
        QFile read(file_.fileName());
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    }

private:
    // May be called twice, by text() and by the destructor; the second call finds -1 and does
    // nothing. The flush comes before switching back, so buffered text still reaches the file.
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    // Copy of the original descriptor 2 while the capture runs, and -1 when there is nothing to
    // restore.
    int saved_ = -1;
};

TEST(Authentication, PasswordAndTokenStayOutOfLogsNoticesAndStandardError)
{
    // Long and unusual, so that a match in the collected output cannot be chance.
    const QString password = QStringLiteral("pw-Secret-4711");
    FakeService service;
    const qint64 kim = service.addMember(QStringLiteral("kim"), password, QStringLiteral("Kim"));
    const QString token = service.model().members.front().token;
    const qint64 team = service.addGroup(QStringLiteral("Team"), {{kim, QStringLiteral("owner")}});
    // The members listing fails, so the sign-in also writes a failure line.
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/groups/%1/members").arg(team),
                        {Fault::Kind::Status, 500, R"({"detail": "broken"})"});
    // Short for listings only, so that the delayed group listing below times out; the sign-in keeps
    // its usual time-out, since it has to succeed however busy the machine is.
    const RequestTimeouts quick{.listing = std::chrono::milliseconds(300)};

    // Created before the home, so that anything written while the home is being set up is captured
    // as well.
    StderrCapture stderrCapture;
    TestHome t(service, quick);
    // The wrong password contains the right one, so the search below would also find a rejected
    // password that was echoed.
    fillSignIn(t, QStringLiteral("kim"), password + QStringLiteral("-wrong"));
    runTask(t.home->login());
    fillSignIn(t, QStringLiteral("kim"), password);
    runTask(t.home->login());
    // The search looks for this token, so it means something only if the session really uses it.
    // The test stops here otherwise.
    ASSERT_EQ(t.home->session().apiToken, token);
    runTask(testAccess(*t.home).refreshStorageUsage());
    // Set after the successful login, so its group listing is not delayed. The next one waits 1000
    // ms against a limit of 300 ms and fails.
    service.injectFault(QStringLiteral("GET"), QStringLiteral("/groups"),
                        {Fault::Kind::Delay, 0, {}, {}, std::chrono::milliseconds(1000)});
    runTask(t.home->refreshGroups());
    t.home->dispose();
    // Read after dispose(), so that output from shutting down is included.
    const QString errors = QString::fromUtf8(stderrCapture.text());

    // Together with the next check this makes sure that there was something to search; with an
    // empty log and no events the loop would prove little.
    EXPECT_GE(t.home->activityLog().size(), 3);
    EXPECT_FALSE(t.view.events.isEmpty());
    for (const QString& secret : {password, token}) {
        // Joins the log lines, the view's events, the folder status message and the captured
        // standard error into one list, and each entry must be free of both secrets.
        const QStringList seen
            = activityLines(*t.home) + t.view.events + QStringList{t.home->folder().folderStatusMessage, errors};
        for (const QString& line : seen)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

}
}
