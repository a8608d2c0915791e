/*
 * Keeps one named value under the current user's Run key, whose commands Windows starts at
 * sign-in. runAtLoginCommand builds the text that setRunAtLogin stores, and runAtLoginRegistered
 * asks the registry afresh, so it also sees a value removed by another program.
 */
#include "windows/run_at_login.h"

#include <windows.h>

namespace dovetrail {

namespace {

const wchar_t* const runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}

bool runAtLoginRegistered(const std::wstring& valueName)
{
    return RegGetValueW(HKEY_CURRENT_USER, runKey, valueName.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr)
        == ERROR_SUCCESS;
}

unsigned long setRunAtLogin(const std::wstring& valueName, const std::wstring& command, bool enabled)
{
    if (!enabled) {
        const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey, valueName.c_str());
        return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    }
    HKEY key = nullptr;
    // The key may be missing on a fresh profile.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, runKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    // The size is in bytes and counts the terminating null: a 10-character command gives (10 + 1)
    // * 2 = 22.
    status = RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            DWORD((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
}

std::wstring runAtLoginCommand(const std::wstring& executablePath)
{
    return L"\"" + executablePath + L"\"";
}

}
