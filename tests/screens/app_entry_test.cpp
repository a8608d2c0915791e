/*
 * Starts the application in a bare window through startApplication and checks what the member then
 * meets: the window's size, place, title and language, what outlives a language change, and the
 * toolkit's own button texts. start() may first save a language code in a preference file, then
 * hands that file's path to the start-up code. The window shows itself some event-loop turns
 * later, so tests wait for it. Interface language and toolkit translation belong to the whole
 * process, so TearDown puts both back for the next test.
 */
#include "core/app_locale.h"
#include "core/credential_protector.h"
#include "core/fixed_texts.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "screens/app_entry.h"
#include "screens/desktop_home.h"
#include "screens/dovetrail_desktop_app.h"
#include "screens/theme_transition.h"
#include "screens/toolkit_translation.h"
#include "support/run_task.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

class AppEntry : public testing::Test {
protected:
    void TearDown() override
    {
        appLocaleNotifier().setValue(std::nullopt);
        applyToolkitTranslation(QStringLiteral("en"));
    }

    // Without a saved language no store is opened here, so start-up finds no preference file at
    // this path, as on a first run.
    DovetrailDesktopApp& start(const std::optional<QString>& savedLanguage)
    {
        const QString path = dir.filePath(QStringLiteral("preferences.sqlite3"));
        if (savedLanguage)
            PreferenceStore::open(path, platformCredentialProtector(dir.path()))
                ->setString(prefKeys::languageCode, *savedLanguage);
        // As the host makes it: hidden, at a provisional size.
        window.setGeometry(10, 10, 1280, 720);
        // Asking for the id makes the native window exist while it stays hidden.
        window.winId();
        return startApplication(window, HomeServices{}, path);
    }

    static QStringList labelTexts(QWidget& root)
    {
        QStringList texts;
        for (const QLabel* label : root.findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }

    // Declared before the window, so it is destroyed after it: the application goes with its
    // window before the folder and its preference file are removed.
    QTemporaryDir dir;
    QWidget window;
};

TEST_F(AppEntry, WindowIsSizedCentredTitledAndShownInTheSavedLanguage)
{
    DovetrailDesktopApp& root = start(QStringLiteral("ja"));
    // start() returns with the window still hidden. Showing it needs the event loop, which the
    // wait below runs.
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));

    EXPECT_EQ(root.parentWidget(), &window);
    EXPECT_EQ(root.geometry(), window.rect());
    EXPECT_EQ(window.minimumSize(), QSize(980, 640));
    EXPECT_EQ(window.size(), QSize(1180, 760));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dovetrail"));
    // Whole-pixel rounding can move either centre a little, so one pixel off in both directions (a
    // length of 2) still passes.
    const QPoint offset = window.frameGeometry().center() - window.screen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    EXPECT_TRUE(labelTexts(root).contains(AppStrings(QStringLiteral("ja")).loginTitle()));
    EXPECT_EQ(QApplication::font().families().first(), QStringLiteral("NotoSansJP"));

    // The minimum size must hold against code too: 900x600 is below it both ways and becomes
    // 980x640.
    window.resize(900, 600);
    EXPECT_EQ(window.size(), QSize(980, 640));
}

TEST_F(AppEntry, LanguageChangeRedrawsWithoutLosingTheController)
{
    DovetrailDesktopApp& root = start(std::nullopt);
    // The address is kept to prove later that the redraw used this very controller and did not
    // build another with the same contents.
    DesktopHomeState* controller = &root.home().state();
    controller->loginIdInput.setText(QStringLiteral("kim"));
    controller->log(QStringLiteral("kept"));
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));

    setAppLocale(AppLocale{QStringLiteral("en")}, *controller->services().preferences);
    // The old look fades out over the new one, then goes.
    EXPECT_NE(themeTransitionOverlay(root), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !themeTransitionOverlay(root); }));

    EXPECT_TRUE(labelTexts(root).contains(AppStrings(QStringLiteral("en")).loginTitle()));
    EXPECT_EQ(&root.home().state(), controller);
    EXPECT_EQ(controller->loginIdInput.text(), QStringLiteral("kim"));
    EXPECT_EQ(controller->activityLog().size(), 1);
    EXPECT_EQ(controller->services().preferences->getString(prefKeys::languageCode), QStringLiteral("en"));
}

TEST_F(AppEntry, ToolkitTextsFollowTheInterfaceLanguage)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // English is not looked for, since the toolkit's built-in texts are already English.
    for (const char* code : {"ko", "ja", "zh"}) {
        const QString file = folder + QLatin1Char('/') + toolkitTranslationName(QString::fromLatin1(code)) + ".qm";
        if (!QFile::exists(file))
            GTEST_SKIP() << file.toStdString() << " is not installed (Debian: qt6-translations-l10n)";
    }
    DovetrailDesktopApp& root = start(QStringLiteral("ko"));
    QDialogButtonBox buttons(QDialogButtonBox::Cancel, &root);
    QPushButton* cancel = buttons.button(QDialogButtonBox::Cancel);
    EXPECT_EQ(cancel->text(), fixedTexts::cancelChoice);

    // The start is Korean and no entry repeats the language before it. The last one returns to
    // Korean, so a translation must also load again after being replaced.
    const std::pair<const char*, QString> changes[] = {
        {"ja", QStringLiteral("キャンセル")},
        {"zh", QStringLiteral("取消")},
        {"en", QStringLiteral("Cancel")},
        {"ko", fixedTexts::cancelChoice},
    };
    for (const auto& [code, text] : changes) {
        setAppLocale(AppLocale{QString::fromLatin1(code)}, *root.home().state().services().preferences);
        EXPECT_TRUE(waitUntil([&] { return cancel->text() == text; })) << code << ": " << cancel->text().toStdString();
    }
}

}
}
