/*
 * Checks that a Windows command line in UTF-16 is split into UTF-8 arguments, with the program
 * name left out.
 */
#include "windows/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovetrail::test {
namespace {

struct ArgumentCase {
    const wchar_t* commandLine;
    std::vector<std::string> expected;
};

class ApplicationArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ApplicationArguments, AreTheCommandLineWithoutTheProgramInUtf8)
{
    EXPECT_EQ(applicationArguments(GetParam().commandLine), GetParam().expected);
}

// Quotes keep a path or an argument with spaces together, and an empty pair of quotes still counts
// as an argument. Each Korean syllable becomes three bytes, and U+1F600, a surrogate pair in
// UTF-16, becomes four.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationArguments,
    testing::Values(
        ArgumentCase{L"dovetrail_desktop.exe", {}},
        ArgumentCase{L"\"C:\\Program Files\\Dovetrail\\dovetrail_desktop.exe\" \"two words\" plain",
                     {"two words", "plain"}},
        ArgumentCase{L"app.exe \"\" after-empty", {"", "after-empty"}},
        ArgumentCase{L"app.exe \uD55C\uAE00 \U0001F600", {"\xED\x95\x9C\xEA\xB8\x80", "\xF0\x9F\x98\x80"}},
        // An unpaired surrogate (high or low) turns its whole argument into an empty one; the
        // others keep their positions.
        ArgumentCase{L"app.exe first \xD800 last", {"first", "", "last"}},
        ArgumentCase{L"app.exe ab\xDC00z ok", {"", "ok"}},
        ArgumentCase{L"app.exe tail\xD83D", {""}}));

}
}
