#pragma once

#include <QString>

#include <optional>

namespace dovetrail {

// The XDG autostart entry that has the desktop start the program when the user signs in:
// app.dovetrail.Desktop.desktop in $XDG_CONFIG_HOME/autostart (~/.config/autostart without it).
QString autostartEntryPath();

// An Exec key's argument as desktop entries write it: quoted when it holds a reserved
// character, with the field-code and string escapes applied.
QString desktopEntryExecArgument(const QString& argument);
// The entry's whole text for the program at executable.
QString autostartEntryText(const QString& executable);

bool autostartEntryExists();
// Writes (or replaces) the entry; the reason when it could not.
std::optional<QString> writeAutostartEntry(const QString& executable);
// Removes the entry when there is one; the reason when it could not.
std::optional<QString> removeAutostartEntry();

}
