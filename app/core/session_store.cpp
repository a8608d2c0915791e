/*
 * Maps the session, the group folders and the upload records onto keys of the shared
 * PreferenceStore. It holds no copy of its own, so each read goes to the store and sees the last
 * write. The API key and the token go through the credential calls and the rest is stored as plain
 * values.
 */
#include "core/session_store.h"

#include "build_config.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"

#include <utility>

namespace dovetrail {

SessionStore::SessionStore(std::shared_ptr<PreferenceStore> preferences) : preferences_(std::move(preferences)) {}

SavedSession SessionStore::session() const
{
    const PreferenceStore& store = *preferences_;
    // The values fill SavedSession by position, so they must keep the order of its members. An API
    // key that can no longer be unprotected also falls back to the built-in one.
    return {store.getString(prefKeys::apiBaseUrl),
            store.getCredential(prefKeys::apiKey).value_or(QString::fromUtf8(buildConfig::builtinApiKey)),
            store.getInt(prefKeys::memberId),
            store.getInt(prefKeys::groupId),
            store.getCredential(prefKeys::apiToken),
            store.getString(prefKeys::userLabel)};
}

void SessionStore::saveSession(const SavedSession& session, bool loggedIn)
{
    PreferenceStore& store = *preferences_;
    // An absent base URL therefore reads back as an empty string, not as nullopt.
    store.setString(prefKeys::apiBaseUrl, session.apiBaseUrl.value_or(QString()));
    store.setCredential(prefKeys::apiKey, session.apiKey);
    store.setBool(prefKeys::loggedIn, loggedIn);
    // Ids are stored as decimal text because getInt parses text: 42 is kept as "42".
    if (session.memberId)
        store.setString(prefKeys::memberId, QString::number(*session.memberId));
    if (session.groupId)
        store.setString(prefKeys::groupId, QString::number(*session.groupId));
    if (session.apiToken)
        store.setCredential(prefKeys::apiToken, *session.apiToken);
    if (session.userLabel)
        store.setString(prefKeys::userLabel, *session.userLabel);
}

void SessionStore::forgetSignIn()
{
    // The base URL, the API key, the group folders and the upload records stay for the next
    // sign-in.
    for (const QString& key : {prefKeys::loggedIn, prefKeys::apiToken, prefKeys::memberId, prefKeys::groupId,
                               prefKeys::userLabel})
        preferences_->remove(key);
}

SavedGroupFolder SessionStore::groupFolder(qint64 groupId) const
{
    return {preferences_->getString(prefKeys::groupFolderPathKey(groupId)),
            preferences_->getInt(prefKeys::groupSyncFolderIdKey(groupId))};
}

void SessionStore::saveLocalFolder(qint64 groupId, const QString& folder)
{
    preferences_->setString(prefKeys::groupFolderPathKey(groupId), folder);
}

void SessionStore::adoptLocalFolder(qint64 groupId, const QString& folder)
{
    // A saved empty path counts as saved too.
    if (!preferences_->getString(prefKeys::groupFolderPathKey(groupId)))
        saveLocalFolder(groupId, folder);
}

void SessionStore::saveSyncFolderId(qint64 groupId, qint64 folderId)
{
    preferences_->setString(prefKeys::groupSyncFolderIdKey(groupId), QString::number(folderId));
}

QHash<QString, QString> SessionStore::uploadRecords(qint64 folderId) const
{
    // The prefix is cut from the keys: for folder 7, "uploaded_file_7_/a/b.txt" comes back as
    // "/a/b.txt". Its closing underscore keeps folder 71 out.
    return preferences_->getStringsWithPrefix(prefKeys::uploadRecordPrefix(folderId));
}

void SessionStore::recordUpload(qint64 folderId, const QString& fullPath, const QString& signature)
{
    preferences_->setString(prefKeys::uploadRecord(folderId, fullPath), signature);
}

}
