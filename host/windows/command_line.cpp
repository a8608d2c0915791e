/*
 * Splits a Windows command line into UTF-8 arguments; one that cannot be converted stays in the
 * list as an empty string, so the others keep their positions.
 */
#include "windows/command_line.h"

#include <windows.h>
#include <shellapi.h>

namespace dovetrail {

std::string utf8FromUtf16(std::wstring_view text)
{
    if (text.empty())
        return {};
    // This first call only measures: the single unit of "é" needs 2 bytes.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), int(text.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

std::vector<std::string> applicationArguments(const wchar_t* commandLine)
{
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLine, &count);
    if (!split)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromUtf16(split[i]));
    // The array and its strings are one block, released together.
    LocalFree(split);
    return arguments;
}

}
