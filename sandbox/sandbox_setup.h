#pragma once

#include "core/environment.h"

#include <QString>

namespace dovetrail {

class PreferenceStore;

// The sandbox client's own places, all inside its data directory: the preference store (with the
// credential key beside it) and a home folder, so the real client's settings and folders are
// never touched.
QString sandboxPreferencesPath(const QString& dataDirectory);
QString sandboxHomePath(const QString& dataDirectory);

// The process environment, except that HOME and USERPROFILE name home: the default group
// folders are made below it.
Environment sandboxEnvironment(const QString& home);

// Saves the reference service's base URL when the store names no service, or names the sandbox
// service on another port (the service's port is chosen when it starts).
void presetSandboxBaseUrl(PreferenceStore& store, int port);

}
