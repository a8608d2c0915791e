/*
 * Runs the preference store against a real SQLite file in a temporary home, closing and reopening
 * it to see what reached the disk. It covers typed values, a damaged file, a file locked by
 * another connection, and credentials, which are sealed with a key file beside the database and
 * stored under the same names as plain values. A damaged file is replaced and a locked one is left
 * alone, so the two failures must be told apart.
 */
#include "core/app_error.h"
#include "core/credential_protector.h"
#include "core/preference_store.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace dovetrail::test {
namespace {

TEST(PreferenceStore, ValuesKeepTheirTypeAndSurviveReopening)
{
    TempStore temp;
    auto& store = *temp.store;
    // Quotes and a semicolon would break or alter a statement built by joining text, so the value
    // must come back unchanged.
    store.setString(QStringLiteral("text"), QStringLiteral("그룹 \"a\"; DROP TABLE preferences;--"));
    store.setBool(QStringLiteral("flag"), true);
    store.setString(QStringLiteral("number"), QStringLiteral("42"));
    store.setString(QStringLiteral("not a number"), QStringLiteral("4.2"));
    // Removing a name that was never stored must not throw.
    store.remove(QStringLiteral("missing"));

    const auto reopened = temp.reopen();
    EXPECT_EQ(reopened->getString(QStringLiteral("text")), QStringLiteral("그룹 \"a\"; DROP TABLE preferences;--"));
    EXPECT_EQ(reopened->getBool(QStringLiteral("flag")), true);
    // Reading under another type gives nothing instead of a converted value. Integers are the
    // exception seen here: they are read from text, so "42" gives 42 while "4.2" is not a whole
    // number and gives nothing.
    EXPECT_FALSE(reopened->getString(QStringLiteral("flag")).has_value());
    EXPECT_FALSE(reopened->getBool(QStringLiteral("text")).has_value());
    EXPECT_EQ(reopened->getInt(QStringLiteral("number")), 42);
    EXPECT_FALSE(reopened->getInt(QStringLiteral("not a number")).has_value());
    reopened->remove(QStringLiteral("text"));
    // A further reopening shows that the removal reached the file and not just the open store.
    EXPECT_FALSE(temp.reopen()->getString(QStringLiteral("text")).has_value());
}

TEST(PreferenceStore, DamagedFileIsMovedAsideWithOneWarning)
{
    TempStore temp;
    // Closes the database before its file is overwritten, so that no open connection holds the old
    // content or writes it back.
    temp.store.reset();
    QFile file(temp.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 bytes of x have no SQLite header, so the file cannot be opened as a database. The size
    // serves below to recognise the moved file.
    file.write(QByteArray(4096, 'x'));
    file.close();

    testing::internal::CaptureStderr();
    // The capture spans just this reopening, so the newline count measures the warning for the
    // damage alone.
    const auto store = temp.reopen();
    const std::string warning = testing::internal::GetCapturedStderr();

    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
    store->setString(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(store->getString(QStringLiteral("k")), QStringLiteral("v"));
    const QStringList aside = QDir(temp.dir.path()).entryList({QStringLiteral("preferences.sqlite3.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    // The damaged file must be kept whole under its new name, not emptied or deleted.
    EXPECT_EQ(QFileInfo(temp.dir.filePath(aside.first())).size(), 4096);
}

TEST(PreferenceStore, LockedStoreIsNotMistakenForDamage)
{
    TempStore temp;
    temp.store->setString(QStringLiteral("k"), QStringLiteral("v"));
    // Gives up the store's own connection first, so the exclusive transaction below cannot be
    // refused because of it.
    temp.store.reset();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(temp.filePath().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    // Reading may go on beside the lock; writing waits for it and then fails as an error.
    const auto store = temp.reopen();
    // SQLite lets readers go on beside a writer when it uses a write-ahead log; with a rollback
    // journal this read would meet the lock.
    EXPECT_EQ(store->getString(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_THROW(store->setString(QStringLiteral("k"), QStringLiteral("w")), FileSystemError);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The old value shows that the write that threw left nothing behind.
    EXPECT_EQ(temp.reopen()->getString(QStringLiteral("k")), QStringLiteral("v"));
    EXPECT_EQ(QDir(temp.dir.path()).entryList({QStringLiteral("*.corrupt-*")}).size(), 0);
}

TEST(PreferenceStore, CredentialsAreSealedWithAUserOnlyKey)
{
#ifdef Q_OS_WIN
    // The skip returns from the test at run time, but the rest is still compiled on Windows.
    GTEST_SKIP() << "the key file and its POSIX permissions are Linux's; DPAPI seals them on Windows "
                    "(tests/windows/data_protection_test.cpp)";
#endif
    TempStore temp;
    const QString secret = QStringLiteral("secret-token-93d1");
    temp.store->setCredential(QStringLiteral("api_token"), secret);
    // getString returns the text as stored, without unsealing it, which lets the test look at the
    // sealed form.
    const QString stored = *temp.store->getString(QStringLiteral("api_token"));
    EXPECT_FALSE(stored.contains(secret));
    EXPECT_EQ(temp.store->getCredential(QStringLiteral("api_token")), secret);
    // Each write uses a fresh nonce.
    temp.store->setCredential(QStringLiteral("api_token"), secret);
    EXPECT_NE(*temp.store->getString(QStringLiteral("api_token")), stored);

    const QFileInfo key(temp.dir.filePath(QStringLiteral("credential.key")));
    ASSERT_TRUE(key.exists());
    // The key alone opens the credentials, so neither the group nor others may read or write it.
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);

    // A sealed value that was tampered with, or whose key is gone, cannot be recovered.
    QString tampered = stored;
    // An A becomes B and anything else becomes A, so the character differs from the original
    // whatever it was.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == u'A' ? u'B' : u'A';
    temp.store->setString(QStringLiteral("api_token"), tampered);
    EXPECT_FALSE(temp.store->getCredential(QStringLiteral("api_token")).has_value());
    // Seals the value afresh, so the failure that follows comes from the lost key and not from the
    // altered text.
    temp.store->setCredential(QStringLiteral("api_token"), secret);
    QFile::remove(key.filePath());
    // Reopening drops whatever the old store held in memory, so the key has to come from the file.
    EXPECT_FALSE(temp.reopen()->getCredential(QStringLiteral("api_token")).has_value());
}

}
}
