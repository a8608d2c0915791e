#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;

namespace dovetrail {

class CredentialProtector;

// The per-user key-value store of settings and the session: one SQLite file, one row a key.
// Every write is committed before it returns.
class PreferenceStore {
public:
    // Opens (or creates) the store at filePath. A file that is not a readable store is moved
    // aside with a timestamp and a fresh store is made, with one warning on standard error.
    // Throws FileSystemError when not even a fresh store can be made.
    static std::shared_ptr<PreferenceStore> open(const QString& filePath,
                                                 std::shared_ptr<CredentialProtector> protector);
    // The store in the per-user application data folder, protected by the platform's
    // per-user facility.
    static std::shared_ptr<PreferenceStore> openDefault();
    static QString defaultFilePath();

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    const QString& filePath() const { return filePath_; }

    // A value stored under the other type counts as absent.
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    // A stored text parsed as a decimal integer; a text that does not parse counts as absent.
    std::optional<qint64> getInt(const QString& key) const;
    // Every text value whose key starts with prefix, keyed by the rest of the key; one query.
    QHash<QString, QString> getStringsWithPrefix(const QString& prefix) const;
    void setString(const QString& key, const QString& value);
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

    // Credential values are written protected for the current user. A value stored before
    // protection was in place is returned as it is; one that can no longer be unprotected
    // (the user's key is gone) counts as absent.
    std::optional<QString> getCredential(const QString& key) const;
    void setCredential(const QString& key, const QString& value);

private:
    PreferenceStore(QString filePath, sqlite3* db, std::shared_ptr<CredentialProtector> protector);

    QString filePath_;
    sqlite3* db_;
    std::shared_ptr<CredentialProtector> protector_;
};

}
