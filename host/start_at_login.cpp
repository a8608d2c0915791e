/*
 * Registers or removes the program's start at sign-in and copies the outcome into the preference
 * store. The system is asked afresh on each query, so control runs one way: a change goes to the
 * system first, and only when that succeeded does mirror() bring the store into line. Changes made
 * before a store is attached still take effect; their copy is made on attaching.
 */
#include "start_at_login.h"

#include "core/app_locale.h"
#include "core/preference_keys.h"
#include "core/preference_store.h"

#include <QDir>

#include <exception>
#include <optional>
#include <string>

#ifdef Q_OS_WIN
#include "windows/run_at_login.h"
#else
#include "autostart_entry.h"
#endif

namespace dovetrail {

namespace {

#ifdef Q_OS_WIN
const std::wstring runValueName = L"Dovetrail";
#endif

}

StartAtLogin::StartAtLogin(QString executable, QObject* parent) : QObject(parent), executable_(std::move(executable)) {}

StartAtLogin::~StartAtLogin() = default;

bool StartAtLogin::registered() const
{
#ifdef Q_OS_WIN
    return runAtLoginRegistered(runValueName);
#else
    return autostartEntryExists();
#endif
}

bool StartAtLogin::setRegistered(bool on)
{
#ifdef Q_OS_WIN
    // Qt paths use forward slashes, so C:/Apps/x.exe becomes C:\Apps\x.exe before the command is
    // built.
    const std::wstring command = runAtLoginCommand(QDir::toNativeSeparators(executable_).toStdWString());
    const unsigned long code = setRunAtLogin(runValueName, command, on);
    // Code 0 leaves no reason; code 5 gives the system's text for it followed by (5).
    const std::optional<QString> reason
        = code == 0 ? std::nullopt : std::optional(QStringLiteral("%1 (%2)").arg(qt_error_string(int(code))).arg(code));
#else
    const std::optional<QString> reason = on ? writeAutostartEntry(executable_) : removeAutostartEntry();
#endif
    if (reason) {
        emit failed(currentAppStrings().startAtLoginFailed() + QStringLiteral(": ") + *reason);
        return false;
    }
    mirror();
    return true;
}

void StartAtLogin::attachStore(std::shared_ptr<PreferenceStore> store)
{
    store_ = std::move(store);
    mirror();
}

void StartAtLogin::mirror()
{
    if (!store_)
        return;
    const bool on = registered();
    // Equal values end here, so attaching again or repeating a setting writes nothing.
    if (store_->getBool(prefKeys::startAtLogin) == on)
        return;
    try {
        store_->setBool(prefKeys::startAtLogin, on);
    } catch (const std::exception& e) {
        // The registration itself took effect; only its copy in the store is behind.
        qWarning("dovetrail: cannot save the start-at-login preference: %s", e.what());
    }
}

}
