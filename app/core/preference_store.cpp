#include "core/preference_store.h"

#include "core/app_error.h"
#include "core/credential_protector.h"
#include "core/fixed_texts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace dovetrail {

namespace {

// Deleted values are overwritten, so a credential replaced by its protected form does not
// linger in free pages of the file. The write-ahead log keeps a write cheap (many upload
// records are written one by one) and survives a crash of the program.
constexpr char schemaSql[] =
    "PRAGMA secure_delete = ON;"
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = NORMAL;"
    "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
    "SELECT count(*) FROM preferences;";

constexpr int busyTimeoutMs = 5000;

constexpr char writeSql[] = "INSERT OR REPLACE INTO preferences (key, value) VALUES (?1, ?2)";

class Statement {
public:
    // A kept statement is compiled once for the connection and found again among its statements
    // by its text (so a text used kept is never used once): compiling it anew took about a tenth
    // of a write, and upload records are written one by one. The connection's mutex keeps its
    // use, from binding to reset, in one piece.
    enum class Use { Once, Kept };

    Statement(sqlite3* db, const char* sql, Use use = Use::Once)
        : db_(db), mutex_(use == Use::Kept ? sqlite3_db_mutex(db) : nullptr)
    {
        sqlite3_mutex_enter(mutex_);
        if (mutex_)
            stmt_ = keptStatement(db, sql);
        if (!stmt_ && sqlite3_prepare_v3(db, sql, -1, mutex_ ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr)
                          != SQLITE_OK) {
            const FileSystemError error = failure();
            sqlite3_mutex_leave(mutex_);
            throw error;
        }
    }
    ~Statement()
    {
        if (mutex_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
            sqlite3_mutex_leave(mutex_);
        } else {
            sqlite3_finalize(stmt_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, bool flag)
    {
        sqlite3_bind_int(stmt_, index, flag ? 1 : 0);
        return *this;
    }
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    int columnType() const { return sqlite3_column_type(stmt_, 0); }
    QString columnText(int column = 0) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
                                 sqlite3_column_bytes(stmt_, column));
    }
    bool columnFlag() const { return sqlite3_column_int(stmt_, 0) != 0; }

private:
    static sqlite3_stmt* keptStatement(sqlite3* db, const char* sql)
    {
        for (sqlite3_stmt* kept = sqlite3_next_stmt(db, nullptr); kept; kept = sqlite3_next_stmt(db, kept)) {
            if (std::strcmp(sqlite3_sql(kept), sql) == 0)
                return kept;
        }
        return nullptr;
    }

    FileSystemError failure() const
    {
        return FileSystemError(fixedTexts::preferenceStoreError + QString::fromUtf8(sqlite3_errmsg(db_)),
                               {ErrorDomain::sqlite, sqlite3_extended_errcode(db_)});
    }
    [[noreturn]] void fail() const { throw failure(); }

    sqlite3* db_;
    sqlite3_mutex* mutex_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Returns the open database, or null with the reason in error and SQLite's code in code.
sqlite3* openDatabase(const QString& filePath, QString& error, int& code)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(filePath.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    code = rc;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, busyTimeoutMs);
        char* message = nullptr;
        code = sqlite3_exec(db, schemaSql, nullptr, nullptr, &message);
        if (code == SQLITE_OK)
            return db;
        error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
    } else {
        error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    sqlite3_close(db);
    return nullptr;
}

bool isDamaged(int code)
{
    return (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT;
}

}

std::shared_ptr<PreferenceStore> PreferenceStore::open(const QString& filePath,
                                                       std::shared_ptr<CredentialProtector> protector)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QString error;
    int code = SQLITE_OK;
    sqlite3* db = openDatabase(filePath, error, code);
    // A damaged file is kept for inspection and replaced, so the program still starts (the
    // user only has to sign in again). A locked or unreadable store is not damaged: it fails.
    if (!db && isDamaged(code)) {
        const QString aside = filePath + QStringLiteral(".corrupt-")
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        for (const char* suffix : {"-wal", "-shm"})
            QFile::remove(filePath + QLatin1String(suffix));
        if (QFile::rename(filePath, aside)) {
            std::fprintf(stderr, "Dovetrail: the preference store %s could not be read (%s); it was moved to %s "
                                 "and a new one was created.\n",
                         qPrintable(filePath), qPrintable(error), qPrintable(aside));
            db = openDatabase(filePath, error, code);
        }
    }
    if (!db)
        throw FileSystemError(fixedTexts::preferenceStoreNotOpened + error,
                              {ErrorDomain::sqlite, code});
    return std::shared_ptr<PreferenceStore>(new PreferenceStore(filePath, db, std::move(protector)));
}

QString PreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.sqlite3");
}

std::shared_ptr<PreferenceStore> PreferenceStore::openDefault()
{
    const QString path = defaultFilePath();
    return open(path, platformCredentialProtector(QFileInfo(path).absolutePath()));
}

PreferenceStore::PreferenceStore(QString filePath, sqlite3* db, std::shared_ptr<CredentialProtector> protector)
    : filePath_(std::move(filePath)), db_(db), protector_(std::move(protector))
{
}

PreferenceStore::~PreferenceStore()
{
    // The kept statements go with the connection.
    while (sqlite3_stmt* kept = sqlite3_next_stmt(db_, nullptr))
        sqlite3_finalize(kept);
    sqlite3_close(db_);
}

std::optional<QString> PreferenceStore::getString(const QString& key) const
{
    Statement query(db_, "SELECT value FROM preferences WHERE key = ?1");
    query.bind(1, key);
    if (query.step() && query.columnType() == SQLITE_TEXT)
        return query.columnText();
    return std::nullopt;
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const
{
    Statement query(db_, "SELECT value FROM preferences WHERE key = ?1");
    query.bind(1, key);
    if (query.step() && query.columnType() == SQLITE_INTEGER)
        return query.columnFlag();
    return std::nullopt;
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const
{
    const auto text = getString(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QHash<QString, QString> PreferenceStore::getStringsWithPrefix(const QString& prefix) const
{
    // Keys compare as UTF-8 bytes: every key with the prefix sorts between the prefix and the
    // prefix followed by the highest code point.
    Statement query(db_, "SELECT key, value FROM preferences WHERE key >= ?1 AND key < ?2 AND typeof(value) = 'text'");
    query.bind(1, prefix).bind(2, prefix + QString::fromUcs4(U"\U0010FFFF"));
    QHash<QString, QString> values;
    while (query.step())
        values.insert(query.columnText(0).mid(prefix.size()), query.columnText(1));
    return values;
}

void PreferenceStore::setString(const QString& key, const QString& value)
{
    Statement(db_, writeSql, Statement::Use::Kept).bind(1, key).bind(2, value).step();
}

void PreferenceStore::setBool(const QString& key, bool value)
{
    Statement(db_, writeSql, Statement::Use::Kept).bind(1, key).bind(2, value).step();
}

void PreferenceStore::remove(const QString& key)
{
    Statement(db_, "DELETE FROM preferences WHERE key = ?1").bind(1, key).step();
}

std::optional<QString> PreferenceStore::getCredential(const QString& key) const
{
    const auto stored = getString(key);
    if (!stored || !protector_->isProtected(*stored))
        return stored;
    return protector_->unprotect(*stored);
}

void PreferenceStore::setCredential(const QString& key, const QString& value)
{
    setString(key, protector_->protect(value));
    // Moves the change into the main file and empties the log, so no earlier form of the
    // value stays behind in either.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

}
