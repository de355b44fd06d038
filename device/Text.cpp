/*
 * Converts between the UTF-8 used inside the programs and the UTF-16 of the Windows calls, and
 * prepares outside text for messages. Escaped turns control bytes into visible escapes, Shown
 * limits its length, and SystemMessage joins the system's error text with its code.
 */
#include "device/Text.h"

#include <algorithm>
#include <cstdio>

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    // The first call, given no buffer, returns only the byte count; the second fills a string of
    // exactly that size.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          size, nullptr, nullptr);
    return result;
}

std::wstring Wide(const std::string& utf8)
{
    // Each UTF-8 byte yields at most one UTF-16 unit, so utf8.size() characters are always enough;
    // the string is then cut to the real length, and a failure, which returns 0, leaves it empty.
    std::wstring wide(utf8.size(), L'\0');
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                             wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(std::max(length, 0)));
    return wide;
}

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    // For "  ab \n" the first kept index is 2 and the last is 3, giving "ab".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Escaped(std::string_view text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        char escaped[8];
        if (byte < 0x20 || byte == 0x7f)
            snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) // U+0080 to U+009F in UTF-8
            snprintf(escaped, sizeof escaped, "\\u%04x", text[++i] & 0xff);
        else
        {
            shown += text[i];
            continue;
        }
        shown += escaped;
    }
    return shown;
}

std::string Shown(std::string_view text)
{
    constexpr size_t kShown = 60;
    std::string shown = Escaped(text.substr(0, kShown));
    // The byte count is of the whole text, e.g. "... (200 bytes)".
    if (text.size() > kShown)
        shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

std::wstring SystemMessage(DWORD error)
{
    wchar_t* pText = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&pText), 0, nullptr);
    std::wstring text = length ? std::wstring(pText, length) : std::wstring();
    ::LocalFree(pText);
    // System messages end in a line break, which is removed so the code can follow on the same
    // line.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text + L" (error " + std::to_wstring(error) + L")";
}
