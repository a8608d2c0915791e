#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dovetrail {

// UTF-16 to UTF-8; empty when the text is not valid UTF-16 (an unpaired surrogate), so a bad
// argument never arrives as a half-converted one.
std::string utf8FromUtf16(std::wstring_view text);

// The application's arguments: the command line split as Windows splits it, without the
// program path, each in UTF-8 and in order. Empty when the line cannot be split.
std::vector<std::string> applicationArguments(const wchar_t* commandLine);

}
