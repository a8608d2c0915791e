/*
 * Checks run-at-login registration against the current user's real registry. The tests switch a
 * value on or off through the functions under test, then read it back with a direct registry call,
 * so a faulty write can't hide behind an equally faulty read. The fixture deletes the value around
 * each test. Its name is fixed, so two runs at once under one account would disturb each other.
 */
#include "windows/run_at_login.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace dovetrail::test {
namespace {

const wchar_t* const runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Not the product's own name, so a run leaves the prefix as it found it.
const std::wstring valueName = L"DovetrailRunAtLoginTest";

std::wstring storedCommand()
{
    wchar_t text[1024] = {};
    // Counted in bytes, not characters: 2048 here, as wchar_t takes two bytes on Windows.
    DWORD size = sizeof(text);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, runKey, valueName.c_str(), RRF_RT_REG_SZ, nullptr, text, &size);
    // The marker keeps a failed read distinct from a stored empty string.
    return status == ERROR_SUCCESS ? std::wstring(text) : L"<missing>";
}

class RunAtLogin : public testing::Test {
protected:
    // The result is ignored because the value is normally absent; this clears what an aborted run
    // left.
    void SetUp() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey, valueName.c_str()); }
    void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey, valueName.c_str()); }
};

TEST_F(RunAtLogin, IsOffUntilTurnedOnAndOffAgainAfter)
{
    EXPECT_FALSE(runAtLoginRegistered(valueName));
    const std::wstring command = runAtLoginCommand(L"C:\\Program Files\\Dovetrail\\dovetrail_desktop.exe");
    EXPECT_EQ(command, L"\"C:\\Program Files\\Dovetrail\\dovetrail_desktop.exe\"");

    EXPECT_EQ(setRunAtLogin(valueName, command, true), 0u);
    EXPECT_TRUE(runAtLoginRegistered(valueName));
    EXPECT_EQ(storedCommand(), command);

    EXPECT_EQ(setRunAtLogin(valueName, command, false), 0u);
    EXPECT_FALSE(runAtLoginRegistered(valueName));
    // Turning off a value that is already gone must also report 0.
    EXPECT_EQ(setRunAtLogin(valueName, command, false), 0u);
    EXPECT_FALSE(runAtLoginRegistered(valueName));
}

TEST_F(RunAtLogin, KeepsTheCommandAsWritten)
{
    // The second path holds Hangul, so a lossy narrow conversion on the way to the registry would
    // show.
    const std::wstring paths[] = {
        L"C:\\Dovetrail\\dovetrail_desktop.exe",
        L"C:\\Users\\\uAE40\uBBFC\uC218\\AppData\\Local\\Programs\\\uB3C4\uBE0C\uD14C\uC77C \uB370\uC2A4\uD06C\uD0D1\\dovetrail_desktop.exe",
    };
    for (const std::wstring& path : paths) {
        const std::wstring command = runAtLoginCommand(path);
        ASSERT_EQ(setRunAtLogin(valueName, command, true), 0u);
        EXPECT_EQ(storedCommand(), command);
    }
    // Turning it on again replaces the command, and any command counts as registered.
    ASSERT_EQ(setRunAtLogin(valueName, L"", true), 0u);
    EXPECT_EQ(storedCommand(), L"");
    EXPECT_TRUE(runAtLoginRegistered(valueName));
}

}
}
