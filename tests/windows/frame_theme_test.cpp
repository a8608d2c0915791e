/*
 * Puts different values under the current user's real theme setting and checks what
 * ApplyFrameTheme reports for a live window. The answer is the inverse of the stored number, and
 * empty when the value is missing or is not a number. The fixture saves the setting before each
 * test and restores it afterwards, so the user's choice is changed only while a test runs.
 */
#include "windows/frame_theme.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace dovetrail::test {
namespace {

const wchar_t* const personalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t* const valueName = L"AppsUseLightTheme";

// Sets the user's colour choice for a test and puts the previous one back afterwards.
class FrameTheme : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, personalizeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                                  nullptr),
                  ERROR_SUCCESS);
        DWORD size = 0;
        // The first query passes no buffer and learns only type and size; the second fetches the
        // bytes. If there is no value, saved_ stays empty, which tells TearDown to delete the
        // value rather than write one back.
        if (RegQueryValueExW(key_, valueName, nullptr, &savedType_, nullptr, &size) == ERROR_SUCCESS) {
            saved_.emplace(size);
            RegQueryValueExW(key_, valueName, nullptr, &savedType_, saved_->data(), &size);
        }
        window_ = CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override
    {
        DestroyWindow(window_);
        if (saved_)
            RegSetValueExW(key_, valueName, 0, savedType_, saved_->data(), DWORD(saved_->size()));
        else
            RegDeleteValueW(key_, valueName);
        RegCloseKey(key_);
    }

    void setDword(DWORD value)
    {
        ASSERT_EQ(RegSetValueExW(key_, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
                  ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
    HWND window_ = nullptr;
    DWORD savedType_ = 0;
    std::optional<std::vector<BYTE>> saved_;
};

TEST_F(FrameTheme, FollowsTheUsersChoice)
{
    setDword(0);
    EXPECT_EQ(ApplyFrameTheme(window_), std::optional<bool>(true));
    setDword(1);
    EXPECT_EQ(ApplyFrameTheme(window_), std::optional<bool>(false));
}

TEST_F(FrameTheme, SetsNothingWithoutAReadableChoice)
{
    RegDeleteValueW(key_, valueName);
    EXPECT_EQ(ApplyFrameTheme(window_), std::nullopt);

    const wchar_t text[] = L"0";
    // The text takes 4 bytes with its terminator, as many as a DWORD, so only the type REG_SZ
    // tells it apart from a number.
    ASSERT_EQ(RegSetValueExW(key_, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
              ERROR_SUCCESS);
    EXPECT_EQ(ApplyFrameTheme(window_), std::nullopt);
}

}
}
