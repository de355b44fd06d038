// Small text helpers shared by the flash file and scenario parsers.
#pragma once

#include <string>
#include <string_view>

namespace quorvex_sim
{

std::string_view trim(std::string_view text);

// Whole text or nothing: "12x" is not a number. Hex with 0x when allowHex.
bool parseInt(std::string_view text, int& value, bool allowHex = false);

std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);

} // namespace quorvex_sim
