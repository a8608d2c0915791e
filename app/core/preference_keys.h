#pragma once

#include <QString>

namespace dovetrail {

// Every key of the preference store: the settings and the session, each group's folder, and the
// upload records.
namespace prefKeys {
inline const QString languageCode = QStringLiteral("language_code");
inline const QString apiBaseUrl = QStringLiteral("api_base_url");
inline const QString apiKey = QStringLiteral("api_key");
inline const QString loggedIn = QStringLiteral("logged_in");
inline const QString memberId = QStringLiteral("member_id");
inline const QString groupId = QStringLiteral("group_id");
inline const QString apiToken = QStringLiteral("api_token");
inline const QString userLabel = QStringLiteral("user_label");
// Mirrors whether the program is registered to start at sign-in; what is registered decides.
inline const QString startAtLogin = QStringLiteral("start_at_login");

// The local folder chosen for a group.
inline QString groupFolderPathKey(qint64 groupId)
{
    return QStringLiteral("group_%1_folder_path").arg(groupId);
}

// The server sync folder registered for a group.
inline QString groupSyncFolderIdKey(qint64 groupId)
{
    return QStringLiteral("group_%1_sync_folder_id").arg(groupId);
}

// The start of every upload record of a server folder: one query reads them all.
inline QString uploadRecordPrefix(qint64 folderId)
{
    return QStringLiteral("uploaded_file_%1_").arg(folderId);
}

// The signature of a local file's last upload into a server folder, by the file's full path.
inline QString uploadRecord(qint64 folderId, const QString& fullPath)
{
    return uploadRecordPrefix(folderId) + fullPath;
}
}

}
