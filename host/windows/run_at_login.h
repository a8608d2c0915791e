#pragma once

#include <string>

namespace dovetrail {

// Whether the per-user Run key holds a value named valueName (whatever command it holds).
bool runAtLoginRegistered(const std::wstring& valueName);
// Writes command (REG_SZ) under valueName when enabled, removes the value when not (removing a
// missing value succeeds). Returns 0 or the Win32 error code.
unsigned long setRunAtLogin(const std::wstring& valueName, const std::wstring& command, bool enabled);
// The command that starts executablePath: the path in double quotes, so Windows does not split a
// path with spaces into a program and arguments.
std::wstring runAtLoginCommand(const std::wstring& executablePath);

}
