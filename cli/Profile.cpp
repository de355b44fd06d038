/*
 * Turns a profile's bytes into assignments. ParseProfile removes a byte-order mark, converting
 * UTF-16 of either byte order to UTF-8. It splits the text into lines and refuses over-long lines,
 * control bytes and any other format's header, then cuts each line at # and hands its setting =
 * value pair to Resolve. Resolve looks the setting up, refuses read-only and repeated settings,
 * and parses the value. Every bad line is reported, not only the first, and the caller's
 * assignments are filled only when none was bad.
 */
#include "cli/Profile.h"

#include <windows.h>

#include <algorithm>

namespace
{
// UTF-16 with its byte-order mark (as Windows PowerShell 5.1 writes with > and Out-File) turned
// into UTF-8; false if the bytes end in the middle of a character or are no UTF-16.
bool FromUtf16(std::string_view bytes, bool bBigEndian, std::string& text)
{
    // An odd count means the last character is cut in half.
    if (bytes.size() % 2 != 0)
        return false;
    std::wstring wide(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i)
    {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        // With bBigEndian the first byte of each pair is the high one: bytes 00 41 give 0x0041
        // big-endian and 0x4100 little-endian.
        wide[i] = static_cast<wchar_t>(bBigEndian ? first << 8 | second : second << 8 | first);
    }
    // Empty input is valid empty text; the measuring call below would return 0 for it, which
    // counts as failure.
    if (wide.empty())
    {
        text.clear();
        return true;
    }
    // WC_ERR_INVALID_CHARS makes this measuring call fail on an unpaired surrogate, so only
    // well-formed UTF-16 reaches the conversion.
    const int size =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    text.assign(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                          nullptr, nullptr);
    return true;
}

// What a header line names as the format ("1", "2.0", "2 # note"), or nullopt when the line is no
// header.
std::optional<std::string> FormatOf(std::string_view line)
{
    const std::string_view header = kProfileHeader;
    // Only a line that begins with the exact header is one; whatever follows the header is the
    // format.
    if (line.substr(0, header.size()) != header)
        return std::nullopt;
    return std::string(Trimmed(line.substr(header.size())));
}
} // namespace

std::optional<std::string> Resolve(const std::string& name, const std::string& value,
                                   const std::vector<Assignment>& earlier, Assignment& assignment)
{
    const Setting* setting = FindSetting(name);
    if (!setting)
        return "unknown setting \"" + Shown(name) + "\" (quorvexctl help settings lists them)";
    if (!setting->Writable())
        return std::string(setting->name) + " is read only";
    const auto other =
        std::find_if(earlier.begin(), earlier.end(),
                     [&](const Assignment& assignment) { return assignment.setting == setting; });
    if (other != earlier.end())
        return std::string(setting->name) + " is given twice" +
               (other->line ? " (first on line " + std::to_string(other->line) + ")" : "");
    const std::optional<int> code = ParseValue(*setting, value);
    if (!code)
        return std::string(setting->name) + ": \"" + Shown(value) +
               "\" is not allowed; allowed values: " + AllowedValues(*setting);
    // The line is left 0 here; ParseProfile sets it once the assignment is accepted.
    assignment = {setting, *code, 0};
    return std::nullopt;
}

bool ParseProfile(std::string_view bytes, const std::string& name,
                  std::vector<Assignment>& assignments, std::vector<std::string>& errors)
{
    const auto fail = [&](int line, const std::string& message)
    {
        errors.push_back(name + (line ? ":" + std::to_string(line) : "") + ": " + message);
        return false;
    };
    std::string text;
    if (bytes.substr(0, 2) == "\xff\xfe" || bytes.substr(0, 2) == "\xfe\xff")
    {
        // The first byte tells the order: FE FF is big-endian, FF FE little-endian.
        if (!FromUtf16(bytes.substr(2), bytes[0] == '\xfe', text))
            return fail(0, "the profile is UTF-16 but cut in the middle of a character, or no "
                           "text; nothing sent");
    }
    else
        text = bytes.substr(bytes.substr(0, 3) == "\xef\xbb\xbf" ? 3 : 0);

    // Errors already in the vector are the caller's; only those added here decide the result.
    const size_t before = errors.size();
    std::vector<Assignment> found;
    int number = 0;
    for (size_t start = 0; start < text.size();)
    {
        // A line ends at LF, CR LF or a lone CR.
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view line = std::string_view(text).substr(start, end - start);
        // CR LF is stepped over as one break. For "a\r\nb": "a" ends at 1 and start jumps to 3,
        // then "b" ends at 4 and start becomes 5, ending the loop; a final break adds no empty
        // line.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++number;
        if (line.size() > kMaxProfileLine)
        {
            fail(number, "the line is longer than " + std::to_string(kMaxProfileLine) +
                             " bytes: \"" + Shown(line) + "\"");
            continue;
        }
        const auto control = std::find_if(line.begin(), line.end(),
                                          [](char c)
                                          {
                                              const auto byte = static_cast<unsigned char>(c);
                                              // Tab passes as whitespace; every other byte below
                                              // 0x20, and DEL, is refused.
                                              return (byte < 0x20 && c != '\t') || byte == 0x7f;
                                          });
        if (control != line.end())
        {
            fail(number, "the control byte " + Shown(std::string_view(&*control, 1)) +
                             " is no text: \"" + Shown(line) + "\"");
            continue;
        }
        // Any other format, however it is written, would be read wrongly as this one.
        if (const std::optional<std::string> format = FormatOf(line);
            format && *format != std::to_string(kProfileFormat))
        {
            fail(number, "the profile is of format \"" + Shown(*format) +
                             "\"; this quorvexctl reads format " + std::to_string(kProfileFormat) +
                             " only (a newer quorvexctl may read it)");
            continue;
        }
        const std::string setting(Trimmed(line.substr(0, line.find('#'))));
        // A blank or comment-only line, the header included, adds nothing.
        if (setting.empty())
            continue;
        // Only the first = splits, so any later = stays in the value.
        const size_t equals = setting.find('=');
        Assignment assignment{};
        const std::optional<std::string> error =
            equals == std::string::npos
                ? std::optional<std::string>("\"" + Shown(setting) + "\" is not setting = value")
                : Resolve(std::string(Trimmed(std::string_view(setting).substr(0, equals))),
                          std::string(Trimmed(std::string_view(setting).substr(equals + 1))), found,
                          assignment);
        if (error)
        {
            fail(number, *error);
            continue;
        }
        assignment.line = number;
        found.push_back(assignment);
    }
    // An empty or comment-only profile is refused, though only when nothing else was already wrong
    // with it.
    if (errors.size() == before && found.empty())
        fail(0, "the profile names no setting");
    if (errors.size() != before)
        return false;
    assignments = std::move(found);
    return true;
}
