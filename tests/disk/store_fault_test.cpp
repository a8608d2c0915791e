// The preference store held locked by another program, or read-only: nothing in it is lost or
// moved aside as damaged, start-up opens and reads it as it is, and a save that cannot be written
// reaches the user as a notice.
#include "core/fixed_texts.h"
#include "core/preference_store.h"
#include "core/startup.h"
#include "disk_fixture.h"
#include "service/error_text.h"
#include "support/home_state_test_access.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

namespace dovetrail::test {
namespace {

const QString storeFailure = fixedTexts::preferenceStoreError;

// Another connection in the middle of a write transaction, which keeps every other writer out
// for as long as it lives (the store's log lets readers go on).
class StoreLock {
public:
    explicit StoreLock(const QString& path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~StoreLock()
    {
        sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    bool locked() const { return locked_; }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

QStringList setAside(const TempStore& temp)
{
    return QDir(temp.dir.path()).entryList({QStringLiteral("*.corrupt-*")});
}

// What start-up writes to standard error, and the store it goes on with.
std::pair<std::shared_ptr<PreferenceStore>, QString> startUp(const QString& path)
{
    std::FILE* diagnostics = std::tmpfile();
    auto store = prepareStartup(path, diagnostics);
    std::rewind(diagnostics);
    char buffer[4096] = {};
    const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, diagnostics);
    std::fclose(diagnostics);
    return {store, QString::fromUtf8(buffer, qsizetype(read))};
}

class StoreFault : public SyncFixture {
protected:
    StoreFault()
    {
        t.temp.store->setString(QStringLiteral("api_base_url"), QStringLiteral("https://old.example"));
        t.temp.store->setCredential(QStringLiteral("api_token"), QStringLiteral("old-token"));
        state().apiBaseUrlInput.setText(QStringLiteral("https://new.example"));
    }

    void expectOldValues()
    {
        EXPECT_TRUE(setAside(t.temp).isEmpty()) << setAside(t.temp).join(u' ').toStdString();
        const auto reopened = t.temp.reopen();
        EXPECT_EQ(reopened->getString(QStringLiteral("api_base_url")), QStringLiteral("https://old.example"));
        EXPECT_EQ(reopened->getCredential(QStringLiteral("api_token")), QStringLiteral("old-token"));
    }

    QString storePath() const { return t.temp.filePath(); }
};

TEST_F(StoreFault, LockedStore)
{
    {
        StoreLock lock(storePath());
        ASSERT_TRUE(lock.locked());

        // A save waits for the lock, then fails before it has written anything; the user sees why.
        const std::optional<QString> notice = runAsUser([this] { return testAccess(state()).saveSession(); });
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(*notice, storeFailure + QStringLiteral("database is locked"));

        // A locked store is not a damaged one: it still reads, and start-up opens it as it is.
        EXPECT_EQ(t.temp.store->getString(QStringLiteral("api_base_url")), QStringLiteral("https://old.example"));
        const auto [store, diagnostics] = startUp(storePath());
        EXPECT_EQ(store->filePath(), storePath());
        EXPECT_TRUE(diagnostics.isEmpty()) << diagnostics.toStdString();
        EXPECT_EQ(store->getCredential(QStringLiteral("api_token")), QStringLiteral("old-token"));
    }
    expectOldValues();
}

// What the diagnostics make of a write the store refuses.
QString writeFailure(PreferenceStore& store)
{
    try {
        store.setString(QStringLiteral("api_base_url"), QStringLiteral("https://new.example"));
    } catch (...) {
        return diagnosticErrorMessage(std::current_exception());
    }
    return QStringLiteral("written");
}

// SQLite's codes are its own: a locked store (SQLITE_BUSY, 5, which is also ERROR_ACCESS_DENIED
// on Windows) is no refusal of rights, a read-only one is.
TEST_F(StoreFault, FailedWritesAreJudgedBySqlitesCode)
{
    {
        StoreLock lock(storePath());
        ASSERT_TRUE(lock.locked());
        EXPECT_EQ(writeFailure(*t.temp.store),
                  fixedTexts::fileSystemErrorPrefix + storeFailure + QStringLiteral("database is locked"));
    }

    TempStore temp;
    temp.store.reset();
    ASSERT_EQ(::chmod(QFile::encodeName(temp.filePath()).constData(), 0444), 0);
    {
        WithoutFileOverride asUser;
        EXPECT_EQ(writeFailure(*temp.reopen()),
                  fixedTexts::permissionErrorPrefix + storeFailure + QStringLiteral("attempt to write a readonly database"));
    }
    ::chmod(QFile::encodeName(temp.filePath()).constData(), 0644);
}

TEST_F(StoreFault, ReadOnlyStore)
{
    // Written by an earlier run, closed, then made read-only.
    TempStore temp;
    temp.store->setString(QStringLiteral("api_base_url"), QStringLiteral("https://old.example"));
    temp.store.reset();
    ASSERT_EQ(::chmod(QFile::encodeName(temp.filePath()).constData(), 0444), 0);
    {
        WithoutFileOverride asUser;
        // Start-up opens it as it is and reads it; the first save tells the user it failed.
        const auto [store, diagnostics] = startUp(temp.filePath());
        EXPECT_EQ(store->filePath(), temp.filePath());
        EXPECT_TRUE(diagnostics.isEmpty()) << diagnostics.toStdString();
        EXPECT_EQ(store->getString(QStringLiteral("api_base_url")), QStringLiteral("https://old.example"));

        HomeServices services = t.services();
        services.preferences = store;
        DesktopHomeState home(services);
        home.apiBaseUrlInput.setText(QStringLiteral("https://new.example"));
        t.view.events.clear();
        runTask(home.runBusy([&home] { return testAccess(home).saveSession(); }));
        EXPECT_TRUE(t.view.events.contains(
            QStringLiteral("present:") + storeFailure + QStringLiteral("attempt to write a readonly database")))
            << t.view.events.join(u'\n').toStdString();
    }
    ::chmod(QFile::encodeName(temp.filePath()).constData(), 0644);
    EXPECT_TRUE(setAside(temp).isEmpty());
    EXPECT_EQ(temp.reopen()->getString(QStringLiteral("api_base_url")), QStringLiteral("https://old.example"));
}

}
}
