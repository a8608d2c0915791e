#pragma once

#include <QString>

namespace dovetrail {

// Preference keys of the settings and the session.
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
}

}
