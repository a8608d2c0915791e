#pragma once

#include <QString>

#include <optional>

namespace dovetrail {

// The saved base URL when it is still acceptable, otherwise the default endpoint. Never fails.
QString usableApiBaseUrl(const std::optional<QString>& saved);

}
