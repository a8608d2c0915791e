#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace dovetrail {

class PreferenceStore;

// The session as saved: the service, the member and the group last chosen.
struct SavedSession {
    // As saved, whether or not it is still an acceptable address.
    std::optional<QString> apiBaseUrl;
    QString apiKey;
    std::optional<qint64> memberId;
    std::optional<qint64> groupId;
    std::optional<QString> apiToken;
    std::optional<QString> userLabel;
};

// One group's folder settings as saved.
struct SavedGroupFolder {
    std::optional<QString> localFolder;
    std::optional<qint64> syncFolderId;
};

// The controller's keys of the preference store, and no others: the session (base URL, API key,
// member, group, token, user label and the signed-in mark), each group's local folder and server
// sync folder id, and the upload records (each file's signature at its last upload into a server
// folder). The API key and the token are written protected. The language and the
// start-at-sign-in mark are read at start-up and by the host, not here.
class SessionStore {
public:
    explicit SessionStore(std::shared_ptr<PreferenceStore> preferences);

    // A missing key reads as the built-in one.
    SavedSession session() const;
    // Writes what the session has; an absent member, group, token or label keeps its saved value,
    // an absent base URL is written as empty.
    void saveSession(const SavedSession& session, bool loggedIn);
    // Forgets the sign-in: the token, the member, the group, the label and the signed-in mark.
    void forgetSignIn();

    SavedGroupFolder groupFolder(qint64 groupId) const;
    void saveLocalFolder(qint64 groupId, const QString& folder);
    // Keeps the folder only when none is saved for the group yet.
    void adoptLocalFolder(qint64 groupId, const QString& folder);
    void saveSyncFolderId(qint64 groupId, qint64 folderId);

    // The signatures of the last uploads into a server folder, by local full path; one query.
    QHash<QString, QString> uploadRecords(qint64 folderId) const;
    void recordUpload(qint64 folderId, const QString& fullPath, const QString& signature);

private:
    std::shared_ptr<PreferenceStore> preferences_;
};

}
