#pragma once

#include <QString>

#include <optional>

namespace dovetrail {

class PreferenceStore;

// The saved base URL when it is still acceptable, otherwise the default endpoint. Never fails.
QString apiBaseUrlFromPrefs(const PreferenceStore& store);
QString usableApiBaseUrl(const std::optional<QString>& saved);

}
