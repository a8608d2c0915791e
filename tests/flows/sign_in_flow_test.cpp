/*
 * Signs up, signs in and out and switches the language by typing and clicking, then compares the
 * screens with what the service and the saved settings hold. Before a session the tests work on
 * the sign-in card, afterwards on the shell, and the null checks on the shell and login screen
 * tell which one is present. The card keeps its typed text across sign-out and a language change,
 * and later steps rely on this by submitting without typing again.
 */
#include "flows/flow_fixture.h"

#include "screens/elided_label.h"

#include <QLabel>

namespace dovetrail::test {
namespace {

// Searches by login id, not by display name: "park" finds the member called "Park". The result
// points into the given vector, so it is valid just as long as that vector lives unchanged; it is
// null when there is no match.
const FakeMember* memberNamed(const std::vector<FakeMember>& members, const QString& loginId)
{
    const auto found = std::find_if(members.begin(), members.end(),
                                    [&](const FakeMember& member) { return member.loginId == loginId; });
    return found == members.end() ? nullptr : &*found;
}

TEST_F(UserFlow, ANewMemberSignsUpThenSignsInAgain)
{
    // Set before the app opens, so that the service puts the new member into Design, the group
    // expected in the tree and the path field below.
    service.edit([this](FakeModel& model) { model.signUpGroupId = design; });
    ASSERT_NO_FATAL_FAILURE(open());

    QTest::mouseClick(card().modeButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(card().title()->text(), en.signUpTitle());
    ASSERT_TRUE(card().nicknameField()->isVisible());
    QTest::keyClicks(card().nicknameField()->edit(), QStringLiteral("Park"));
    QTest::keyClicks(card().emailField()->edit(), QStringLiteral("park@example.com"));
    QTest::keyClicks(card().loginIdField()->edit(), QStringLiteral("park"));
    QTest::keyClicks(card().passwordField()->edit(), QStringLiteral("park-pass"));
    QTest::keyClicks(card().passwordConfirmField()->edit(), QStringLiteral("park-pass"));
    QTest::mouseClick(card().submitButton(), Qt::LeftButton);
    ASSERT_TRUE(finished(signedInLine + QStringLiteral("Park"), 0));

    // The service holds the new member, who lands in the shell with the group it was added to.
    const FakeModel model = service.model();
    // The pointer refers into model.members, so the named copy has to outlive the last use of
    // park.
    const FakeMember* park = memberNamed(model.members, QStringLiteral("park"));
    ASSERT_NE(park, nullptr);
    EXPECT_EQ(park->name, QStringLiteral("Park"));
    EXPECT_EQ(park->email, QStringLiteral("park@example.com"));
    ASSERT_NE(home().shell(), nullptr);
    EXPECT_EQ(rail().footer()->accountLabel()->text(), QStringLiteral("Park"));
    // The id is given out by the service at sign-up, so the expected label is built from the model
    // and not from a fixed number.
    EXPECT_EQ(rail().footer()->memberLabel()->text(), QStringLiteral("#%1").arg(park->id));
    ASSERT_NE(treeItem(QStringLiteral("Design")), nullptr);
    EXPECT_TRUE(treeItem(QStringLiteral("Design"))->selected());
    EXPECT_EQ(folder().pathField()->text(), groupFolder(design));

    // Signed out, the card is still in sign-up mode; switching back signs in with the same account.
    QTest::mouseClick(rail().footer()->signOutButton(), Qt::LeftButton);
    // Waits for both the screen and the log line, since the card is read right after.
    ASSERT_TRUE(waitUntil([&] { return home().loginScreen() != nullptr && logged(signedOutLine) == 1; }));
    EXPECT_EQ(card().title()->text(), en.signUpTitle());
    QTest::mouseClick(card().modeButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(card().title()->text(), en.loginTitle());
    EXPECT_FALSE(card().nicknameField()->isVisible());
    EXPECT_FALSE(card().passwordConfirmField()->isVisible());
    EXPECT_EQ(card().loginIdField()->edit()->text(), QStringLiteral("park"));
    // Nothing is typed again, so a successful sign-in also shows that the password survived both
    // the sign-out and the mode switch.
    QTest::mouseClick(card().submitButton(), Qt::LeftButton);
    // The same line was already awaited with 0 after the sign-up; 1 makes the wait look for its
    // second appearance, not the old one.
    ASSERT_TRUE(finished(signedInLine + QStringLiteral("Park"), 1));
    EXPECT_NE(home().shell(), nullptr);
    EXPECT_EQ(service.requests(QStringLiteral("POST"), QStringLiteral("/auth/register")).size(), 1u);
    const auto signIns = service.requests(QStringLiteral("POST"), QStringLiteral("/auth/login"));
    // One login request for two sessions: signing up started the first session by itself. The size
    // is asserted before front(), which must not be called on an empty list.
    ASSERT_EQ(signIns.size(), 1u);
    // A plain text search, so it depends on the body being written without a space after the
    // colon.
    EXPECT_TRUE(signIns.front().body.contains("\"login_id\":\"park\"")) << signIns.front().body.toStdString();
}

TEST_F(UserFlow, SigningOutReturnsToSignInWithTheLoginIdStillThere)
{
    startInDesign();
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("kim"), QStringLiteral("kim-pass"), QStringLiteral("Kim")));
    // Checked while signed in, so that the missing token after the sign-out means it was removed
    // and not that it was never saved.
    EXPECT_TRUE(store.store->getCredential(prefKeys::apiToken).has_value());

    QTest::mouseClick(rail().footer()->signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home().loginScreen() != nullptr && logged(signedOutLine) == 1; }));
    EXPECT_EQ(home().shell(), nullptr);
    EXPECT_EQ(card().title()->text(), en.loginTitle());
    EXPECT_EQ(card().loginIdField()->edit()->text(), QStringLiteral("kim"));
    EXPECT_TRUE(card().submitButton()->isEnabled());
    // The session is gone from the saved settings.
    EXPECT_FALSE(store.store->getCredential(prefKeys::apiToken).has_value());
    EXPECT_FALSE(store.store->getString(prefKeys::memberId).has_value());

    // The password typed before is still there too: Enter in its box signs in again.
    QTest::keyClick(card().passwordField()->edit(), Qt::Key_Return);
    ASSERT_TRUE(finished(signedInLine + QStringLiteral("Kim"), 1));
    EXPECT_NE(home().shell(), nullptr);
    // Two requests show that the second session came from a real login and not from a kept token.
    EXPECT_EQ(service.requests(QStringLiteral("POST"), QStringLiteral("/auth/login")).size(), 2u);
}

// Steps from English to Japanese on the sign-in card and from Japanese to Chinese in the shell.
// Captions must change each time, while typed text, rows, selection and log lines must not.
TEST_F(UserFlow, SwitchingTheLanguageKeepsTypedTextListsAndSelection)
{
    seedSynced(QStringLiteral("plan.txt"), kim, "plan");
    seedSynced(QStringLiteral("from-lee.txt"), lee, "from lee");
    startInDesign();
    ASSERT_NO_FATAL_FAILURE(open());
    const AppStrings ja(QStringLiteral("ja"));
    const AppStrings zh(QStringLiteral("zh"));

    QTest::keyClicks(card().loginIdField()->edit(), QStringLiteral("kim"));
    QTest::keyClicks(card().passwordField()->edit(), QStringLiteral("kim-pass"));
    ASSERT_NO_FATAL_FAILURE(stepLanguage(Qt::Key_Down));
    EXPECT_EQ(card().title()->text(), ja.loginTitle());
    EXPECT_EQ(card().submitButton()->text(), ja.login());
    EXPECT_EQ(card().loginIdField()->edit()->text(), QStringLiteral("kim"));
    EXPECT_EQ(card().passwordField()->edit()->text(), QStringLiteral("kim-pass"));

    QTest::mouseClick(card().submitButton(), Qt::LeftButton);
    // The awaited line is the same as in the English tests, so activity lines do not depend on the
    // chosen language.
    ASSERT_TRUE(finished(signedInLine + QStringLiteral("Kim"), 0));
    ASSERT_EQ(rows().size(), 2);
    ASSERT_NO_FATAL_FAILURE(clickRow(QStringLiteral("plan.txt"), true));
    ASSERT_EQ(folder().deleteSelectedButton()->text(), ja.selectedDelete(1));
    // The snapshots are taken after the tick and before the second switch, so that differences
    // found later can come from the switch.
    const QStringList rowsBefore = rows();
    const QStringList logBefore = activityLines(state());
    const QString statusBefore = folder().statusLabel()->text();

    ASSERT_NO_FATAL_FAILURE(stepLanguage(Qt::Key_Down));
    EXPECT_EQ(folder().syncButton()->text(), zh.syncNow());
    EXPECT_EQ(folder().deleteSelectedButton()->text(), zh.selectedDelete(1));
    EXPECT_TRUE(folder().deleteSelectedButton()->isEnabled());
    EXPECT_EQ(rail().footer()->signOutButton()->text(), zh.logout());
    EXPECT_EQ(rows(), rowsBefore);
    EXPECT_TRUE(rowOf(QStringLiteral("plan.txt")).data(FileListModel::SelectedRole).toBool());
    // The row stays the same but its subtitle is worded anew, here around an unchanged path.
    EXPECT_EQ(rowOf(QStringLiteral("plan.txt")).data(FileListModel::SubtitleRole).toString(),
              zh.syncedByMe(designFile(QStringLiteral("plan.txt"))));
    EXPECT_FALSE(hasTickBox(QStringLiteral("from-lee.txt")));
    // Lines already written keep their wording and are not translated again; the same goes for the
    // status text.
    EXPECT_EQ(activityLines(state()), logBefore);
    EXPECT_EQ(folder().statusLabel()->text(), statusBefore);
    EXPECT_EQ(rail().footer()->accountLabel()->text(), QStringLiteral("Kim"));
    ASSERT_NE(treeItem(QStringLiteral("Design")), nullptr);
    EXPECT_TRUE(treeItem(QStringLiteral("Design"))->selected());
    // An unset value compares unequal to the text, so this also fails when the choice was not
    // saved.
    EXPECT_EQ(store.store->getString(prefKeys::languageCode), QStringLiteral("zh"));
}

}
}
