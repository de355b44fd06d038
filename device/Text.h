// Text as the programs pass it on: UTF-8 inside, UTF-16 at the system's calls, and text from
// outside made safe to show.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);
// Blanks, tabs and line ends taken from both ends.
std::string_view Trimmed(std::string_view text);
// Text from outside (a file, a command line) as a message may show it: control characters
// escaped (\x1b, \u009b), so that no terminal takes them as commands.
std::string Escaped(std::string_view text);
// Escaped, and cut short after 60 bytes.
std::string Shown(std::string_view text);
// The system's text for an error code, and the code: "Access is denied. (error 5)".
std::wstring SystemMessage(DWORD error);
