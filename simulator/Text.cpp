/*
 * Trims blanks, parses integers that must fill the whole text, and converts between wide UTF-16
 * and UTF-8 text with the Windows code-page calls, calling each conversion once to measure and
 * once to fill.
 */
#include "Text.h"

#include <charconv>
#include <windows.h>

namespace quorvex_sim
{

// Returns a view into the caller's buffer, empty when the text is all blanks; for "  ab \n", first
// is 2, last is 3 and the result is "ab".
std::string_view trim(std::string_view text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool parseInt(std::string_view text, int& value, bool allowHex)
{
    int base = 10;
    // Needs more than two characters, so a bare "0x" stays base 10 and fails at the 'x'.
    if (allowHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    int parsed = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, parsed, base);
    // Out-of-range values and trailing characters both fail, and value is then left untouched.
    if (error != std::errc() || stop != end)
        return false;
    value = parsed;
    return true;
}

std::string toUtf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    // A failed measurement gives zero or less, which yields an empty string.
    std::string result(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), bytes, nullptr, nullptr);
    return result;
}

std::wstring fromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int chars = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
    if (chars > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), chars);
    return result;
}

} // namespace quorvex_sim
