/*
 * Runs the whole application in a shown window and drives it with clicks, keys and state changes
 * to check screens, notices, dialogs, focus, fonts, languages and the sandbox marking. HomeWindow
 * builds it over a temporary preference store, and its short accessors walk down from the root at
 * each call, so they give the current screen even after a rebuild. Tests that write to the session
 * directly must call redraw() before they look again. Much of the interface answers through the
 * event loop, hence the many waits.
 */
#include "core/app_locale.h"
#include "core/app_strings.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "screens/busy_button.h"
#include "screens/desktop_home.h"
#include "screens/desktop_title_bar.h"
#include "screens/desktop_window_frame.h"
#include "screens/dovetrail_desktop_app.h"
#include "screens/home_shell.h"
#include "screens/login_screen.h"
#include "screens/notice_bar.h"
#include "screens/password_auth_card.h"
#include "screens/password_field.h"
#include "screens/text_field.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace dovetrail::test {
namespace {

// The whole application in a window, as the host shows it.
class HomeWindow : public testing::Test {
protected:
    // The language is set before the application is built, so its first texts are English. The
    // sandbox flag is a constructor argument because the services are handed over when the root is
    // made.
    explicit HomeWindow(bool sandbox = false)
    {
        appLocaleNotifier().setValue(AppLocale{QStringLiteral("en")});
        HomeServices services;
        services.preferences = temp.store;
        services.sandbox = sandbox;
        root = new DovetrailDesktopApp(services, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        window.resize(1180, 760);
        window.show();
        // Without an active window no widget would hold the keyboard focus, and the focus checks
        // would mean nothing.
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    ~HomeWindow() override { appLocaleNotifier().setValue(std::nullopt); }

    DesktopHome& home() { return root->home(); }
    DesktopHomeState& state() { return home().state(); }
    // Usable only while signed out: once the shell is shown there is no login screen to take the
    // card from.
    PasswordAuthCard& card() { return *home().loginScreen()->card(); }
    // Emits the controller's signal by hand, for tests that changed a session field without going
    // through a controller method.
    void redraw()
    {
        emit state().changed();
        QApplication::processEvents();
    }

    // Declared before the window, so the store outlives the widgets. The window frees the root as
    // its child, which is why the root is a plain pointer.
    TempStore temp;
    QWidget window;
    DovetrailDesktopApp* root;
};

TEST_F(HomeWindow, ShowsSignInOrTheShellAsTheSessionChanges)
{
    ASSERT_NE(home().loginScreen(), nullptr);
    EXPECT_EQ(home().shell(), nullptr);
    // Signs in by setting the flag alone. No request is made, and the screen must follow the
    // session state.
    testAccess(state()).session().loggedIn = true;
    redraw();
    ASSERT_NE(home().shell(), nullptr);
    EXPECT_EQ(home().loginScreen(), nullptr);
    EXPECT_EQ(home().frame()->content(), home().shell());

    // Unlike the sign-in above, this goes through the controller, which has to announce the change
    // itself: redraw() is not called.
    runTask(state().logout());
    QApplication::processEvents();
    ASSERT_NE(home().loginScreen(), nullptr);
    EXPECT_EQ(home().frame()->content(), home().loginScreen());
}

TEST_F(HomeWindow, NoticesShowOneAtATimeInOrderAndLeaveByThemselves)
{
    NoticeBar& bar = *home().noticeBar();
    state().showUserMessage(QStringLiteral("one"));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.message(), QStringLiteral("one"));
    // The bar sits at the bottom: in a home 760 pixels high its lower edge must be at 700 or
    // further down.
    EXPECT_GE(bar.y() + bar.height(), home().height() - 60);

    // The one on screen leaves early; the next ones keep their order.
    state().showUserMessage(QStringLiteral("two"));
    state().showUserMessage(QStringLiteral("three"));
    EXPECT_EQ(bar.message(), QStringLiteral("one"));
    ASSERT_TRUE(waitUntil([&] { return bar.message() == QStringLiteral("two"); }, std::chrono::seconds(10)));
    // The notice on screen is no longer in the queue, so with "two" showing only "three" is
    // waiting.
    EXPECT_EQ(state().notices().waiting(), std::deque<QString>{QStringLiteral("three")});
    ASSERT_TRUE(waitUntil([&] { return bar.message() == QStringLiteral("three"); }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return !bar.isVisible(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(state().notices().current().has_value());
}

// A failure stays until the member closes it or starts another operation; other notices leave by
// themselves.
TEST_F(HomeWindow, FailureNoticesStayUntilDismissedOrAnotherOperationStarts)
{
    NoticeBar& bar = *home().noticeBar();
    state().showFailureNotice(QStringLiteral("upload failed"));
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(bar.lasting());
    // Waits a full display time and two fades, long enough for an ordinary notice to have come and
    // gone.
    QTest::qWait(NoticeBar::displayMs + 2 * NoticeBar::fadeMs);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.message(), QStringLiteral("upload failed"));
    EXPECT_EQ(bar.closeButton()->toolTip(), AppStrings(QStringLiteral("en")).dismissNotice());

    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar.isVisible(); }));
    EXPECT_FALSE(state().notices().current().has_value());

    // Another operation started: the member has moved on.
    state().showFailureNotice(QStringLiteral("download failed"));
    ASSERT_TRUE(bar.isVisible());
    // The operation does nothing, so it is the start of one, not its result, that clears the
    // failure.
    runTask(state().runBusy([]() -> QCoro::Task<> { co_return; }));
    ASSERT_TRUE(waitUntil([&] { return !bar.isVisible(); }));

    // The counterpart: an ordinary message is not lasting and goes with no click and no new
    // operation.
    state().showUserMessage(QStringLiteral("request sent"));
    EXPECT_FALSE(bar.lasting());
    ASSERT_TRUE(waitUntil([&] { return !bar.isVisible(); }, std::chrono::seconds(20)));
}

// A folder the system cannot open (no file manager) is named in a notice whose path can be selected
// and copied; a web link that cannot be opened is left as before.
TEST_F(HomeWindow, AFolderThatCannotBeOpenedIsShownAsSelectableText)
{
    QStringList opened;
    // Returning false reports that the system could not open the address. The list keeps what was
    // tried.
    home().setUrlOpener([&opened](const QUrl& url) {
        opened << url.toString();
        return false;
    });
    home().openUrl(QUrl(QStringLiteral("https://example.invalid/")));
    EXPECT_FALSE(home().noticeBar()->isVisible());

    // The name has a space, so the notice must show the plain path and not the encoded form of the
    // URL. The folder need not exist, as the opener is replaced.
    const QString folder = QDir::tempPath() + QStringLiteral("/Dovetrail logs");
    home().openUrl(QUrl::fromLocalFile(folder));
    NoticeBar& bar = *home().noticeBar();
    ASSERT_TRUE(bar.isVisible());
    EXPECT_TRUE(bar.lasting());
    EXPECT_EQ(bar.message(), AppStrings(QStringLiteral("en")).folderNotOpened(QDir::toNativeSeparators(folder)));
    EXPECT_TRUE(bar.label()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Both addresses reached the opener: the web link was tried as well, although its failure
    // shows nothing.
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(HomeWindow, PasswordResetDialogHandsItsPairToTheRequest)
{
    // The spaces around the id show where it is trimmed: the dialog opens with "kim", while the
    // sign-in field keeps its text as typed.
    state().loginIdInput.setText(QStringLiteral(" kim "));
    QTest::mouseClick(card().forgotPasswordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home().passwordResetDialog() != nullptr; }));
    ForgotPasswordDialog* dialog = home().passwordResetDialog();
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->loginIdField()->edit()->text(), QStringLiteral("kim"));
    // No e-mail: the request's own check answers, so the pair did reach it.
    QTest::mouseClick(dialog->requestButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home().noticeBar()->isVisible(); }));
    EXPECT_EQ(home().noticeBar()->message(), fixedTexts::missingResetFields);
    EXPECT_EQ(state().loginIdInput.text(), QStringLiteral(" kim "));
}

TEST_F(HomeWindow, ClosingTheResetDialogAnyOtherWaySendsNothing)
{
    QTest::mouseClick(card().forgotPasswordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home().passwordResetDialog() != nullptr; }));
    QTest::keyClick(home().passwordResetDialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return home().passwordResetDialog() == nullptr; }));
    // One more turn of the event loop, so that a notice sent late would be up before the checks.
    QApplication::processEvents();
    EXPECT_FALSE(home().noticeBar()->isVisible());
    EXPECT_FALSE(state().notices().current().has_value());
}

// The window goes while an operation waits for the dialog it opened: the dialog answers as a
// cancel, the operation ends, and only then is the controller freed.
TEST_F(HomeWindow, ClosingTheHomeWithADialogOpenEndsItsOperationFirst)
{
    QTest::mouseClick(card().forgotPasswordButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return home().passwordResetDialog() != nullptr; }));
    delete root;
    // The window drops a child that is deleted, so it will not free the root again. Nulling the
    // pointer keeps the fixture from holding a dead address.
    root = nullptr;
    // Lets work that was posted while the root went away run now, inside this test.
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    // A modal dialog left behind would block input to the windows of the tests that follow.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HomeWindow, LanguageSwitchRedrawsTextAndFontAndKeepsTheScreenState)
{
    // Kept to show that the language switch rewrites the texts of this same screen and does not
    // replace it, which would lose what was typed.
    LoginScreen* screen = home().loginScreen();
    QTest::keyClicks(card().loginIdField()->edit(), QStringLiteral("kim"));
    // The password starts hidden, so one press of the toggle leaves it readable. That must survive
    // the switch too.
    card().passwordField()->toggle()->trigger();
    state().log(QStringLiteral("kept"));

    const AppStrings ja(QStringLiteral("ja"));
    // No event-loop turn follows before the checks, so texts and fonts must have changed by the
    // time this call returns.
    setAppLocale(AppLocale{QStringLiteral("ja")}, *temp.store);
    EXPECT_EQ(card().title()->text(), ja.loginTitle());
    EXPECT_EQ(card().submitButton()->text(), ja.login());
    EXPECT_EQ(QApplication::font().families().first(), QStringLiteral("NotoSansJP"));
    // The title has its own font size, so a new application font alone does not prove that its
    // family changed too.
    EXPECT_EQ(card().title()->font().families().first(), QStringLiteral("NotoSansJP"));
    EXPECT_EQ(home().loginScreen(), screen);
    EXPECT_EQ(card().loginIdField()->edit()->text(), QStringLiteral("kim"));
    EXPECT_FALSE(card().passwordField()->obscured());
    EXPECT_EQ(state().activityLog().size(), 1);
}

TEST_F(HomeWindow, APressThatNoControlTakesClearsTheFocus)
{
    QLineEdit* edit = card().loginIdField()->edit();
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(edit->hasFocus());
    QWidget* page = home().loginScreen()->widget();
    // A point near the page's corner, away from the card's controls.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(edit->hasFocus());
    // The focus must be nowhere, not merely moved on to another widget.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(HomeWindow, TextHasAFixedPixelSize)
{
    // A font sized in points reports -1 here, so these checks also prove that the size is set in
    // pixels and does not grow with the screen's resolution.
    EXPECT_EQ(QApplication::font().pixelSize(), 14);
    EXPECT_EQ(card().title()->font().pixelSize(), 22);
}

TEST_F(HomeWindow, EveryLanguageDrawsItsScriptWithRealGlyphs)
{
    const struct {
        const char* code;
        QFontDatabase::WritingSystem script;
    } languages[] = {
        {"ko", QFontDatabase::Korean},
        {"ja", QFontDatabase::Japanese},
        {"zh", QFontDatabase::SimplifiedChinese},
    };
    for (const auto& language : languages) {
        const QString code = QString::fromLatin1(language.code);
        setAppLocale(AppLocale{code}, *temp.store);
        const QString text = AppStrings(code).loginTitle();
        // Takes the one physical font that Qt prefers for this script, so a missing character is
        // not hidden by another font stepping in for it.
        const QRawFont raw = QRawFont::fromFont(card().title()->font(), language.script);
        ASSERT_TRUE(raw.isValid()) << language.code;
        for (const QChar ch : text) {
            // A space draws nothing, so it is not asked for.
            if (!ch.isSpace())
                EXPECT_TRUE(raw.supportsCharacter(ch)) << language.code << " " << raw.familyName().toStdString();
        }
    }
}

// The contrast ratio of two colours as WCAG defines it, from 1 (same) to 21 (black on white).
double contrastRatio(QColor a, QColor b)
{
    // Each channel, from 0 to 1, is made linear before weighting. The weights add up to 1, so
    // white has luminance 1 and black 0.
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most frequent colour of an image (its background) and the one that stands out most from it
// (its text).
std::pair<QColor, QColor> backgroundAndText(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // The image needs at least one pixel, since an empty count has no largest entry to read.
    // Between equally frequent colours the lower value wins.
    const QColor background = QColor::fromRgb(
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first);
    // Starts at the background itself, a ratio of 1, so an image of one colour returns that colour
    // twice. The blended pixels at letter edges lie nearer the background and lose to the letters'
    // full colour.
    QColor text = background;
    for (const auto& [rgb, count] : counts) {
        if (contrastRatio(QColor::fromRgb(rgb), background) > contrastRatio(text, background))
            text = QColor::fromRgb(rgb);
    }
    return {background, text};
}

TEST_F(HomeWindow, FolderPickerHeaderTextStandsOutFromItsBackground)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("reports")));
    // The task stays unfinished while the picker is open, so it is held here and finished at the
    // end of the test.
    auto choosing = home().chooseFolder(QStringLiteral("Folder"), folder.path());
    ASSERT_TRUE(waitUntil([&] { return home().folderDialog() && home().folderDialog()->isVisible(); }));
    QFileDialog* dialog = home().folderDialog();
    // Room for the sidebar and the columns, within the screen.
    const QSize screen = home().screen()->availableGeometry().size();
    // Each side is limited on its own: on a screen with 1024x500 free the picker would be 800x500.
    EXPECT_EQ(dialog->size(), QSize(800, 560).boundedTo(screen));
    // This is the object name of the detail list inside Qt's own file dialog. A native picker has
    // no such widget.
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr) << "the picker is not the toolkit's own dialog";
    dialog->setViewMode(QFileDialog::Detail);
    QHeaderView* header = details->header();
    // The grab below leaves out 30 pixels for the sort mark, so a column wider than 60 still gives
    // an image more than 30 wide.
    ASSERT_TRUE(waitUntil([&] { return header->isVisible() && header->sectionSize(0) > 60; }));

    // The first column's title, left of its sort mark, as the dialog shows it on screen.
    const QPoint origin = header->mapTo(dialog, QPoint(header->sectionViewportPosition(0), 0));
    const QImage title = dialog->grab(QRect(origin, QSize(header->sectionSize(0) - 30, header->height()))).toImage();
    const auto [background, text] = backgroundAndText(title);
    // 4.5 is the least contrast WCAG level AA accepts for text of normal size.
    EXPECT_GE(contrastRatio(background, text), 4.5)
        << "text " << text.name().toStdString() << " on " << background.name().toStdString();
    // Contrast alone would also pass light text on a dark header. Lightness runs from 0 to 255, so
    // this asks for a light one.
    EXPECT_GT(background.lightness(), 200) << background.name().toStdString();

    // Closing the picker lets the waiting task end before the temporary folder and the home are
    // destroyed.
    dialog->reject();
    EXPECT_TRUE(waitUntil([&] { return choosing.isReady(); }));
}

class SandboxWindow : public HomeWindow {
protected:
    SandboxWindow() : HomeWindow(true) {}
};

// The sandbox says what it is: its title and a line on the sign-in card, in each language.
TEST_F(SandboxWindow, TitleAndSignInCardSayItIsTheSandbox)
{
    for (const char* code : {"en", "ko", "ja", "zh"}) {
        appLocaleNotifier().setValue(AppLocale{QString::fromLatin1(code)});
        // Redraws at once for the new language. The card is then fetched anew for each check, so
        // no pointer from before the rebuild is used.
        home().rebuild();
        const AppStrings strings(QString::fromLatin1(code));
        EXPECT_EQ(home().title(), strings.sandboxTitle()) << code;
        EXPECT_EQ(home().frame()->titleBar()->moveArea()->title(), strings.sandboxTitle()) << code;
        EXPECT_TRUE(card().sandboxNote()->isVisible()) << code;
        EXPECT_EQ(card().sandboxNote()->text(), strings.sandboxNotice()) << code;
    }
}

TEST_F(HomeWindow, TheProductSaysNothingOfASandbox)
{
    EXPECT_EQ(home().title(), QStringLiteral("Dovetrail"));
    EXPECT_EQ(home().frame()->titleBar()->moveArea()->title(), QStringLiteral("Dovetrail"));
    // The note exists in the product as well and is only hidden, so its visibility is what has to
    // be checked.
    EXPECT_FALSE(card().sandboxNote()->isVisible());
}

}
}
