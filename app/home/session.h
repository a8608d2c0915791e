#pragma once

#include <QString>

namespace dovetrail {

class PreferenceStore;

// The saved base URL when it is still acceptable, otherwise the default endpoint. Never fails.
QString apiBaseUrlFromPrefs(const PreferenceStore& store);

}
