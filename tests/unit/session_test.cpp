/*
 * These tests check what of a session is read from the preference store at start, what saving
 * writes and what signing out removes. Each sets values in the store or in the home state, runs
 * load, saveSession or logout, and then looks at the inputs, the state and the stored keys. A
 * restart is imitated by reopening the same store and loading a second DesktopHomeState from it.
 * One test also reads the store's files as raw bytes to look for credentials in clear text.
 */
#include "core/app_error.h"
#include "core/app_strings.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"
#include "home/session.h"
#include "support/home_state_test_access.h"
#include "support/run_task.h"
#include "support/test_home.h"

#include <QFile>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

// Everything the store has on disk, its write-ahead log included.
QByteArray rawStoreBytes(const TempStore& temp)
{
    QByteArray bytes;
    // Recent writes can sit in the "-wal" file before they reach the main one, so both are read; a
    // file that cannot be opened is skipped.
    for (const QString& path : {temp.filePath(), temp.filePath() + QStringLiteral("-wal")}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    // With no bytes at all, a search for a secret would find nothing and pass without proving
    // anything.
    EXPECT_FALSE(bytes.isEmpty());
    return bytes;
}

TEST(Session, FirstStartWithEmptyStore)
{
    TestHome t;
    runTask(t.home->load());
    const auto& home = *t.home;
    EXPECT_EQ(home.apiBaseUrlInput.text(), QStringLiteral("https://api.dovetrail.app"));
    EXPECT_EQ(home.apiKeyInput.text(), QStringLiteral("swap-this"));
    EXPECT_FALSE(home.session().memberId || home.group().selectedGroupId || home.session().apiToken ||
                 home.session().userLabel || home.session().loggedIn);
    EXPECT_FALSE(home.folder().localFolderPath.has_value());
}

TEST(Session, LoadRestoresIdentityButStartsSignedOut)
{
    TestHome t;
    auto& store = *t.temp.store;
    // The stored flag says signed in, yet the loaded session must not be.
    store.setBool(prefKeys::loggedIn, true);
    store.setString(prefKeys::apiBaseUrl, QStringLiteral("  https://files.example.com/api/v2// "));
    store.setString(prefKeys::apiKey, QString());
    // Not a whole number, so the member id loads as no value rather than as 17.
    store.setString(prefKeys::memberId, QStringLiteral("17x"));
    store.setString(prefKeys::groupId, QStringLiteral("12"));
    store.setCredential(prefKeys::apiToken, QStringLiteral("tok-123"));
    store.setString(prefKeys::userLabel, QStringLiteral("Kim"));
    // The folder id is stored per group: load has to read group 12 first to find the key that
    // holds 77.
    store.setString(prefKeys::groupSyncFolderIdKey(12), QStringLiteral("77"));
    runTask(t.home->load());

    const auto& home = *t.home;
    EXPECT_FALSE(home.session().loggedIn);
    EXPECT_EQ(home.apiBaseUrlInput.text(), QStringLiteral("https://files.example.com/api/v2"));
    EXPECT_EQ(home.apiKeyInput.text(), QString());
    EXPECT_FALSE(home.session().memberId.has_value());
    EXPECT_EQ(home.group().selectedGroupId, 12);
    EXPECT_EQ(home.session().apiToken, QStringLiteral("tok-123"));
    EXPECT_EQ(home.session().userLabel, QStringLiteral("Kim"));
    // No folder path was stored for group 12, so this one is a default that ends in the group's
    // id.
    EXPECT_EQ(home.folder().localFolderPath, QStringLiteral("/home/kim/Documents/Dovetrail/groups/group_12"));
    EXPECT_EQ(home.group().syncFolderId, 77);
}

TEST(Session, SavedAddressNoLongerAcceptableFallsBackToDefault)
{
    // Plain http, a host given as an IP number and text that is no URL at all each give way to the
    // default address.
    for (const QString& saved : {QStringLiteral("http://files.example.com"), QStringLiteral("https://192.168.0.10"),
                                QStringLiteral("not a url")}) {
        TempStore temp;
        temp.store->setString(prefKeys::apiBaseUrl, saved);
        EXPECT_EQ(apiBaseUrlFromPrefs(temp.store->getString(prefKeys::apiBaseUrl)),
                  QStringLiteral("https://api.dovetrail.app"))
            << saved.toStdString();
    }
}

TEST(Session, SaveSignOutAndRestart)
{
    TestHome t;
    auto& home = *t.home;
    // The spaces and the trailing slash are removed on saving, and the cleaned address is also put
    // back into the input.
    home.apiBaseUrlInput.setText(QStringLiteral(" https://files.example.com/ "));
    home.apiKeyInput.setText(QStringLiteral("  key-1  "));
    testAccess(home).session().loggedIn = true;
    testAccess(home).session().memberId = 5;
    testAccess(home).group().selectedGroupId = 12;
    testAccess(home).session().apiToken = QStringLiteral("tok-abc");
    testAccess(home).session().userLabel = QStringLiteral("Kim");
    testAccess(home).folder().localFolderPath = QStringLiteral("/data/shared");
    testAccess(home).group().syncFolderId = 77;
    runTask(testAccess(home).saveSession());
    EXPECT_EQ(home.apiBaseUrlInput.text(), QStringLiteral("https://files.example.com"));

    // Put in after saving, so that logout has a file list and a selection to clear.
    testAccess(home).folder().remoteFiles.push_back({1, QStringLiteral("a.txt"), 5});
    testAccess(home).folder().selectedSyncedPaths.insert(QStringLiteral("a.txt"));
    runTask(home.logout());
    EXPECT_FALSE(home.session().loggedIn || home.session().memberId || home.group().selectedGroupId || home.session().apiToken || home.session().userLabel);
    EXPECT_TRUE(home.folder().remoteFiles.empty() && home.folder().selectedSyncedPaths.isEmpty());
    EXPECT_EQ(activityLines(home), QStringList{QStringLiteral("09:05  ") + fixedTexts::signedOut});
    EXPECT_EQ(home.folder().localFolderPath, QStringLiteral("/data/shared"));

    // t.services() must be called after this, so that the second home is given the reopened store.
    t.temp.store = t.temp.reopen();
    DesktopHomeState next(t.services());
    runTask(next.load());
    EXPECT_FALSE(next.session().memberId || next.group().selectedGroupId || next.session().apiToken ||
                 next.session().userLabel);
    EXPECT_EQ(next.apiBaseUrlInput.text(), QStringLiteral("https://files.example.com"));
    EXPECT_EQ(next.apiKeyInput.text(), QStringLiteral("key-1"));
    const auto& store = *t.temp.store;
    // Signing out forgets which group was selected but keeps that group's folder path and sync
    // folder id under keys holding its number.
    EXPECT_EQ(store.getString(prefKeys::groupFolderPathKey(12)), QStringLiteral("/data/shared"));
    EXPECT_EQ(store.getString(prefKeys::groupSyncFolderIdKey(12)), QStringLiteral("77"));
    // The flag is absent after signing out, not stored as false.
    EXPECT_FALSE(store.getBool(prefKeys::loggedIn).has_value());
}

TEST(Session, SaveWithoutGroupKeepsEarlierGroup)
{
    TestHome t;
    t.temp.store->setString(prefKeys::groupId, QStringLiteral("9"));
    // No group is selected here. Saving must leave the stored "9" alone instead of clearing it,
    // while the member id is written as the text "5".
    testAccess(*t.home).session().memberId = 5;
    runTask(testAccess(*t.home).saveSession());
    EXPECT_EQ(t.temp.store->getString(prefKeys::groupId), QStringLiteral("9"));
    EXPECT_EQ(t.temp.store->getString(prefKeys::memberId), QStringLiteral("5"));
}

TEST(Session, RejectedAddressWritesNothing)
{
    TestHome t;
    t.home->apiBaseUrlInput.setText(QStringLiteral("http://files.example.com"));
    testAccess(*t.home).session().apiToken = QStringLiteral("tok");
    // The address is checked before anything is written: the token set above must not reach the
    // store when the address is refused.
    EXPECT_THROW(runTask(testAccess(*t.home).saveSession()), UserError);
    for (const QString& key : {prefKeys::apiBaseUrl, prefKeys::apiKey, prefKeys::apiToken})
        EXPECT_FALSE(t.temp.store->getString(key).has_value());
    EXPECT_FALSE(t.temp.store->getBool(prefKeys::loggedIn).has_value());
}

TEST(Session, CredentialsAreNeverStoredInClear)
{
    TestHome t;
    const QString legacyToken = QStringLiteral("legacy-token-4f1c9a");
    const QString legacyKey = QStringLiteral("legacy-key-8b2d7e");
    // setString stores these as plain text, unlike setCredential. Load has to accept them in that
    // form, and the next save has to replace them.
    t.temp.store->setString(prefKeys::apiToken, legacyToken);
    t.temp.store->setString(prefKeys::apiKey, legacyKey);
    runTask(t.home->load());
    EXPECT_EQ(t.home->session().apiToken, legacyToken);
    EXPECT_EQ(t.home->apiKeyInput.text(), legacyKey);

    runTask(testAccess(*t.home).saveSession());
    // The files are searched while the store is open and again once it is closed, since closing
    // can move data from the log into the main file. The open pass has to come first because the
    // other destroys the store.
    for (bool open : {true, false}) {
        if (!open)
            t.temp.store.reset();
        const QByteArray raw = rawStoreBytes(t.temp);
        // The search covers the whole file, so leftover bytes of the replaced plain values would
        // fail it too.
        EXPECT_FALSE(raw.contains(legacyToken.toUtf8())) << open;
        EXPECT_FALSE(raw.contains(legacyKey.toUtf8())) << open;
    }

    // The loop left the store null, so it is reopened before the services are handed to a new
    // home. The reload then proves that the protected values can still be read back.
    t.temp.store = t.temp.reopen();
    DesktopHomeState reloaded(t.services());
    runTask(reloaded.load());
    EXPECT_EQ(reloaded.session().apiToken, legacyToken);
    EXPECT_EQ(reloaded.apiKeyInput.text(), legacyKey);
}

TEST(Session, PerGroupKeys)
{
    // The exact text matters: a value saved under one spelling of the key is not found under
    // another.
    EXPECT_EQ(prefKeys::groupFolderPathKey(12), QStringLiteral("group_12_folder_path"));
    EXPECT_EQ(prefKeys::groupSyncFolderIdKey(12), QStringLiteral("group_12_sync_folder_id"));
}

}
}
