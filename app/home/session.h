#pragma once

#include <QString>

#include <optional>

namespace dovetrail {

// The saved base URL when it is still acceptable, otherwise the default endpoint. Never fails.
// Given the saved value rather than the store, which SessionStore alone reads.
QString apiBaseUrlFromPrefs(const std::optional<QString>& saved);

}
