/*
 * Tests starting the program at login, from the quoting of the Exec line up to the checkable item
 * in the tray menu. StartAtLogin stands between three things that must agree: the desktop entry in
 * the autostart folder, the stored preference and the item's check mark. The tests attach a store
 * first, then build a TrayIcon with the setting, trigger the item and look at all three. Where
 * they differ, the entry on disk decides. The fixture redirects XDG_CONFIG_HOME, which is shared
 * by the whole process, and puts it back afterwards.
 */
#include "app_icon.h"
#include "autostart_entry.h"
#include "core/app_locale.h"
#include "core/app_strings.h"
#include "core/credential_protector.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "start_at_login.h"
#include "tray_icon.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace dovetrail::test {
namespace {

// Two layers of escaping meet here. In the backslash case one backslash becomes two inside the
// quoted argument, and each of these is doubled for the string value, which gives four. A percent
// sign starts a field code in an Exec line, so it is doubled, but it does not call for quotes by
// itself: 50% stays unquoted, while the path with a space gets both.
TEST(AutostartEntry, ExecArgumentIsQuotedAndEscapedAsDesktopEntriesWantIt)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/usr/bin/dovetrail_desktop"), QStringLiteral("/usr/bin/dovetrail_desktop")},
        {QStringLiteral("/opt/My Apps/dovetrail"), QStringLiteral("\"/opt/My Apps/dovetrail\"")},
        // A quote is escaped for the argument, and that backslash again for the string value.
        {QStringLiteral("/opt/a\"b/dovetrail"), QStringLiteral("\"/opt/a\\\\\"b/dovetrail\"")},
        {QStringLiteral("/opt/c$d/dovetrail"), QStringLiteral("\"/opt/c\\\\$d/dovetrail\"")},
        {QStringLiteral("/opt/e\\f/dovetrail"), QStringLiteral("\"/opt/e\\\\\\\\f/dovetrail\"")},
        {QStringLiteral("/opt/50%/dovetrail"), QStringLiteral("/opt/50%%/dovetrail")},
        {QStringLiteral("/opt/it's 100%/dovetrail"), QStringLiteral("\"/opt/it's 100%%/dovetrail\"")},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(desktopEntryExecArgument(path), expected) << path.toStdString();
}

// A private XDG_CONFIG_HOME and store, an English interface, and the item offered to the tray.
class StartAtLoginItem : public testing::Test {
protected:
    // The members, setting among them, are built before this body runs. The tests therefore rely
    // on the autostart folder being looked up when it is used and not when StartAtLogin is
    // constructed.
    StartAtLoginItem()
    {
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
        appLocaleNotifier().setValue(AppLocale{QStringLiteral("en")});
        QObject::connect(&setting, &StartAtLogin::failed, [this](const QString& message) { failures << message; });
    }
    ~StartAtLoginItem() override
    {
        appLocaleNotifier().setValue(std::nullopt);
        // A variable that was unset comes back as an empty one, which the XDG base directory rules
        // treat the same way.
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
    }

    // Opens the same database file on each call, so a second call can stand for a later run of the
    // program.
    std::shared_ptr<PreferenceStore> openStore()
    {
        return PreferenceStore::open(folder.filePath(QStringLiteral("prefs.sqlite3")),
                                     platformCredentialProtector(folder.path()));
    }
    QString entryPath() const { return folder.filePath(QStringLiteral("config/autostart/app.dovetrail.Desktop.desktop")); }

    // Must stay the first member, since executable and, through it, setting are initialised from
    // it. QTemporaryDir replaces the six X's, and the spaces in the name carry over into the
    // executable path.
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/start at login XXXXXX")};
    QByteArray savedConfigHome;
    // An executable path with a space, so the written Exec line needs its quotes.
    QString executable = folder.filePath(QStringLiteral("bin/dovetrail_desktop"));
    StartAtLogin setting{executable};
    QStringList failures;
};

TEST_F(StartAtLoginItem, IsOffByDefaultAndLabelledInTheLanguageInEffect)
{
    const auto store = openStore();
    setting.attachStore(store);
    TrayIcon tray(appIcon(), QStringLiteral("Dovetrail Desktop"), &setting);
    QAction* item = tray.startAtLoginItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(store->getBool(prefKeys::startAtLogin), false);
    // It sits between "열기" and the separator before "종료".
    const QList<QAction*> actions = tray.menu().actions();
    // Open, this item, the separator and exit. The count is asserted before the list is indexed.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[1], item);
    EXPECT_TRUE(actions[2]->isSeparator());

    EXPECT_EQ(item->text(), AppStrings(QStringLiteral("en")).startAtLogin());
    // The tray is not rebuilt between languages, so the existing item has to change its text when
    // the notifier does.
    for (const char* code : {"ko", "ja", "zh"}) {
        appLocaleNotifier().setValue(AppLocale{QString::fromLatin1(code)});
        EXPECT_EQ(item->text(), AppStrings(QString::fromLatin1(code)).startAtLogin()) << code;
    }
}

TEST_F(StartAtLoginItem, CheckingWritesAValidEntryAndUncheckingRemovesIt)
{
    const auto store = openStore();
    setting.attachStore(store);
    TrayIcon tray(appIcon(), QStringLiteral("Dovetrail Desktop"), &setting);
    QAction* item = tray.startAtLoginItem();
    ASSERT_NE(item, nullptr);

    // Toggles the item as a user's click would, which sets off the registration.
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(store->getBool(prefKeys::startAtLogin), true);
    QFile entry(entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entryPath().toStdString();
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // Whole lines are compared, so an Exec line with anything after the closing quote fails.
    // Further lines in the entry are allowed.
    for (const QString& line : {QStringLiteral("Type=Application"), QStringLiteral("Name=Dovetrail"),
                                QStringLiteral("Icon=app.dovetrail.Desktop"),
                                QStringLiteral("Exec=\"%1\"").arg(executable)})
        EXPECT_TRUE(text.split(QLatin1Char('\n')).contains(line)) << line.toStdString() << "\n" << text.toStdString();
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A machine without the validator prints a note and still passes. The checks above do not
    // depend on it.
    if (validator.isEmpty()) {
        std::puts("desktop-file-validate is not installed (scripts/install-deps installs it): entry not validated");
    } else {
        QProcess validate;
        validate.start(validator, {entryPath()});
        ASSERT_TRUE(validate.waitForFinished(60000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
        // Checked apart from the exit code, so output printed on success fails the test as well.
        EXPECT_TRUE(validate.readAllStandardOutput().trimmed().isEmpty());
    }

    item->trigger();
    EXPECT_FALSE(item->isChecked());
    // Unchecking has to delete the file, not merely change its contents.
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_EQ(store->getBool(prefKeys::startAtLogin), false);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StartAtLoginItem, ChoiceSurvivesARestart)
{
    // No store is attached yet, so the choice is kept by the autostart entry alone. The true
    // preference at the end can only come from the next run taking over what it finds registered.
    ASSERT_TRUE(setting.setRegistered(true));

    // The next run: a new setting, tray and store on the same files.
    StartAtLogin next(executable);
    const auto store = openStore();
    next.attachStore(store);
    TrayIcon tray(appIcon(), QStringLiteral("Dovetrail Desktop"), &next);
    ASSERT_NE(tray.startAtLoginItem(), nullptr);
    EXPECT_TRUE(tray.startAtLoginItem()->isChecked());
    EXPECT_EQ(store->getBool(prefKeys::startAtLogin), true);
}

TEST_F(StartAtLoginItem, StalePreferenceIsCorrectedToWhatIsRegistered)
{
    {
        // The inner scope releases this store before the file is opened again. It leaves a
        // preference of true with no entry on disk, and attaching must turn the preference to
        // false rather than write an entry.
        const auto store = openStore();
        store->setBool(prefKeys::startAtLogin, true);
    }
    const auto store = openStore();
    setting.attachStore(store);
    TrayIcon tray(appIcon(), QStringLiteral("Dovetrail Desktop"), &setting);
    EXPECT_FALSE(tray.startAtLoginItem()->isChecked());
    EXPECT_EQ(store->getBool(prefKeys::startAtLogin), false);

    // An entry made outside the program counts once the menu opens again.
    ASSERT_FALSE(writeAutostartEntry(executable).has_value());
    // Emitting the signal stands in for opening the menu. The cast is needed because menu()
    // returns a const reference and a signal is a non-const member function.
    emit const_cast<QMenu&>(tray.menu()).aboutToShow();
    EXPECT_TRUE(tray.startAtLoginItem()->isChecked());
}

TEST_F(StartAtLoginItem, FailedWriteLeavesTheItemUncheckedAndSaysWhy)
{
    // A file where the autostart folder belongs: the folder cannot be made, even by root.
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("config"))));
    QFile blocker(folder.filePath(QStringLiteral("config/autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto store = openStore();
    setting.attachStore(store);
    TrayIcon tray(appIcon(), QStringLiteral("Dovetrail Desktop"), &setting);

    // The click checks the item first. The failed write then has to take the check mark back and
    // leave the preference false.
    tray.startAtLoginItem()->trigger();
    EXPECT_FALSE(tray.startAtLoginItem()->isChecked());
    EXPECT_EQ(store->getBool(prefKeys::startAtLogin), false);
    // Exactly one: taking the check mark back must not count as another choice and report again.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(AppStrings(QStringLiteral("en")).startAtLoginFailed() + QStringLiteral(": ")))
        << failures[0].toStdString();
    // The reason after the heading has to name the path that could not be made.
    EXPECT_TRUE(failures[0].contains(QStringLiteral("autostart"))) << failures[0].toStdString();
}

// Without the third constructor argument the menu has only open, the separator and exit, and the
// accessor returns null.
TEST(StartAtLoginOffer, WithoutAnOfferTheMenuHasNoSuchItem)
{
    TrayIcon tray(appIcon(), QStringLiteral("Dovetrail Desktop"));
    EXPECT_EQ(tray.startAtLoginItem(), nullptr);
    EXPECT_EQ(tray.menu().actions().size(), 3);
}

}
}
