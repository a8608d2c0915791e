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

// Every key the controller keeps in the preference store: the session, each group's folders
// and the upload records. The credentials are written protected.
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
