#pragma once

#include <QString>

#include <cstdio>
#include <functional>
#include <memory>

namespace dovetrail {

class PreferenceStore;

// Runs one facility check. A failure is reported as one line naming the facility and start-up
// goes on: the application may still be usable without it. Returns whether the check passed.
bool checkFacility(const QString& name, const std::function<void()>& check, std::FILE* diagnostics);

// What start-up prepares before the first frame: the facilities are checked, the preference
// store opened (an in-memory one when the file cannot be used, so the program still runs)
// and the saved interface language applied to appLocaleNotifier.
std::shared_ptr<PreferenceStore> prepareStartup(const QString& preferencesPath, std::FILE* diagnostics = stderr);

}
