// Upload records in the preference store: the time of one record write (each one committed)
// into a store that already holds a 100,000-file folder's records, and the one query that reads
// all records of a folder. For comparison, the same statement on a bare SQLite file with the
// same settings, prepared once for all writes.
#include "bench/bench_support.h"
#include "core/credential_protector.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

using namespace dovetrail;
using namespace dovetrail::bench;

constexpr int existingRecords = 100000;
constexpr int writesPerRun = 10000;
// Only the preference store's median is held to this; the bare file's figure is printed for
// comparison and cannot fail the run.
constexpr double writeLimitUs = 40;
// Timed runs use the ids after this one (41, 42, ...), so each timed write adds a new key instead
// of replacing a record, and the records of folder 40 stay at 100,000 for the read.
constexpr qint64 existingFolderId = 40;

QString recordKey(qint64 folderId, int index)
{
    return prefKeys::uploadRecord(folderId, QStringLiteral("/home/kim/Dovetrail/Bench/") + treeRelativePath(index));
}

// Index 3725 gives "125:2026-01-01T01:02:05.123Z": 3725 % 200 is 125, and 3725 seconds are 1 h 2
// min 5 s. Values repeat (86400 gives the same as 0), which does no harm because only the keys
// have to differ.
QString recordValue(int index)
{
    const QChar zero = QLatin1Char('0');
    return QStringLiteral("%1:2026-01-01T%2:%3:%4.123Z")
        .arg(index % 200)
        .arg(index / 3600 % 24, 2, 10, zero)
        .arg(index / 60 % 60, 2, 10, zero)
        .arg(index % 60, 2, 10, zero);
}

// A bare SQLite file with the store's settings and table.
class BareStore {
public:
    explicit BareStore(const QString& path)
    {
        // The chain stops at the first step that fails. The table has to exist before the INSERT
        // is prepared, because SQLite compiles a statement against the current schema.
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK
            || sqlite3_exec(db_, "PRAGMA secure_delete = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                                 "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;",
                            nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO preferences (key, value) VALUES (?1, ?2)", -1,
                                  &insert_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("bare SQLite store: ") + sqlite3_errmsg(db_));
    }
    ~BareStore()
    {
        // The statement goes first: sqlite3_close refuses to close a connection that still has an
        // unfinalized statement.
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }

    // No transaction is open around the call, so SQLite commits each write by itself, which makes
    // it comparable with one setString of the store.
    void set(const QString& key, const QString& value)
    {
        // SQLITE_STATIC tells SQLite not to copy the text, so both byte arrays must live until the
        // step is done. The lengths passed are UTF-8 bytes, not QString characters.
        const QByteArray keyText = key.toUtf8();
        const QByteArray valueText = value.toUtf8();
        sqlite3_bind_text(insert_, 1, keyText.constData(), int(keyText.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 2, valueText.constData(), int(valueText.size()), SQLITE_STATIC);
        if (sqlite3_step(insert_) != SQLITE_DONE)
            throw std::runtime_error(std::string("bare SQLite store: ") + sqlite3_errmsg(db_));
        // Without the reset, binding the next record's values to this statement would fail.
        sqlite3_reset(insert_);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

// Microseconds a write, for writesPerRun records of a new folder.
template <typename Store>
double writeRecords(Store& store, qint64 folderId)
{
    // All keys and values are built before the timer starts, so the figure holds the store's work
    // and not the string formatting.
    std::vector<std::pair<QString, QString>> records;
    records.reserve(writesPerRun);
    for (int i = 0; i < writesPerRun; ++i)
        records.emplace_back(recordKey(folderId, i), recordValue(i));
    QElapsedTimer timer;
    timer.start();
    for (const auto& [key, value] : records)
        store.setString(key, value);
    // For example, 300,000,000 ns in total are 300,000 us, or 30 us for each of the 10,000 writes.
    return double(timer.nsecsElapsed()) / 1e3 / writesPerRun;
}

// Gives BareStore the setString name that writeRecords calls, so one template times both stores.
// It holds a reference only, so the BareStore must outlive it.
struct BareWriter {
    BareStore& store;
    void setString(const QString& key, const QString& value) { store.set(key, value); }
};

int run()
{
    TempFolder folder("store");
    // Both databases lie in the same temporary folder, so they are written to the same file
    // system.
    const auto store = PreferenceStore::open(folder.filePath(QStringLiteral("preferences.sqlite3")),
                                             platformCredentialProtector(folder.path()));
    BareStore bare(folder.filePath(QStringLiteral("bare.sqlite3")));
    BareWriter bareWriter{bare};
    note("writing %d records of one folder ...", existingRecords);
    // Both stores get the same records, untimed, so the timed writes meet tables of equal size.
    for (int i = 0; i < existingRecords; ++i) {
        store->setString(recordKey(existingFolderId, i), recordValue(i));
        bare.set(recordKey(existingFolderId, i), recordValue(i));
    }

    std::vector<double> writes, bareWrites, reads;
    // The records of earlier runs stay in place, so run 0 starts with 100,000 records, run 1 with
    // 110,000, and so on, in both stores alike.
    for (int run = 0; run < runs; ++run) {
        bareWrites.push_back(writeRecords(bareWriter, existingFolderId + 1 + run));
        writes.push_back(writeRecords(*store, existingFolderId + 1 + run));
        QElapsedTimer timer;
        timer.start();
        const QHash<QString, QString> records
            = store->getStringsWithPrefix(prefKeys::uploadRecordPrefix(existingFolderId));
        reads.push_back(seconds(timer.nsecsElapsed()));
        // The count must match exactly: fewer means the query missed records, more means the
        // prefix also matched the folders that the timed runs added.
        if (records.size() != existingRecords)
            throw std::runtime_error("the folder's records were not all read");
    }
    const double write = median(writes);
    std::printf("upload record write into a store of %d records, %d writes a run, each committed (median of %d): "
                "%.1f us a write (limit %.0f)\n",
                existingRecords, writesPerRun, runs, write, writeLimitUs);
    std::printf("baseline, the same statement prepared once on a bare SQLite file with the same settings (WAL, "
                "synchronous=NORMAL, secure_delete): %.1f us a write\n",
                median(bareWrites));
    std::printf("all %d upload records of a folder read with one query (getStringsWithPrefix, median of %d): "
                "%.1f ms\n",
                existingRecords, runs, median(reads) * 1e3);
    // A write time equal to the limit still passes.
    return write <= writeLimitUs ? 0 : 1;
}

}

// Exit code 0 means within the limit, 1 a missed limit, and 2 that the benchmark itself could not
// finish.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store_bench: %s\n", error.what());
        return 2;
    }
}
