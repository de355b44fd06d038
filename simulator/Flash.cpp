/*
 * Keeps the simulated controller's settings in two small text files: a flash file of "key = value"
 * lines, and beside it a working file that puts the clock's two lines before the same format.
 * Reading goes through readSmallFile, which tells a file that is simply absent from one that is
 * there but cannot be read. The text then goes to parseFlash, which starts from factory values and
 * overwrites only the lines that parse. Writing goes through saveText, which writes a temporary
 * named with the process id, flushes it and renames it over the target; removeStaleTemporaries
 * deletes temporaries whose writer ended before the rename. loadWorking falls back to the flash
 * file when no working file exists, and reports that as the device having just been switched on.
 */
#include "Flash.h"

#include "Host.h"
#include "Text.h"

#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace quorvex_sim
{

namespace
{

// Far larger than any flash file we write; anything bigger is not ours.
constexpr DWORD maxFlashBytes = 64 * 1024;

// Only when no flash file is named: the shell, loaded with the library, would bring the window
// system into every program that loads the simulator, quorvexctl too.
std::wstring localAppData()
{
    using GetFolder = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
    using FreeMemory = void(WINAPI*)(LPVOID);
    // Stays empty when either library or export cannot be found or the folder call fails, so the
    // environment fallback below runs.
    std::wstring result;
    const HMODULE shell = LoadLibraryW(L"shell32.dll"); // known DLLs: System32's, always
    const HMODULE ole = LoadLibraryW(L"ole32.dll");
    // Both functions are looked up by name at run time, so the shell library is loaded only on
    // this path; a missing export leaves the pointer null and its call is skipped.
    const auto getFolder = reinterpret_cast<GetFolder>(
        reinterpret_cast<void*>(shell ? GetProcAddress(shell, "SHGetKnownFolderPath") : nullptr));
    const auto freeMemory = reinterpret_cast<FreeMemory>(
        reinterpret_cast<void*>(ole ? GetProcAddress(ole, "CoTaskMemFree") : nullptr));
    PWSTR folder = nullptr;
    if (getFolder && freeMemory &&
        SUCCEEDED(getFolder(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder)
        result = folder;
    // Memory handed out by the known-folder call is freed with CoTaskMemFree whether the call
    // succeeded or not, so the free depends only on having found that function.
    if (freeMemory)
        freeMemory(folder);
    // The environment's LOCALAPPDATA, empty when unset; then flashPath returns an empty path too.
    if (result.empty())
        result = environmentVariable(L"LOCALAPPDATA");
    return result;
}

std::wstring parentFolder(const std::wstring& path)
{
    // Either separator counts, so a path given with forward slashes works too: "C:\a\flash.txt"
    // gives "C:\a", and a bare "flash.txt" gives an empty string, which callers treat as no
    // folder.
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

} // namespace

std::wstring flashPath()
{
    // The variable wins outright and is used as given; nothing checks that its folder exists.
    std::wstring path = environmentVariable(L"QUORVEX_SIM_FLASH");
    if (!path.empty())
        return path;
    const std::wstring base = localAppData();
    // An empty base gives no path at all, and the simulator then keeps its device in memory only.
    return base.empty() ? std::wstring() : base + L"\\Quorvex\\flash.txt";
}

std::string formatFlash(const Settings& settings)
{
    // Read as a profile too: quorvexctl's names and texts, the two WiFi values only the device
    // keeps aside.
    std::string text = "# Quorvex MCU flash (simulated), one \"setting = value\" line each\r\n";
    // One line per table entry, in table order, with the value written as the field's text where
    // it has one; for example program_led 1 becomes "program_led = LED ON".
    for (const SettingField& field : settingFields)
        text += std::string(field.key) + " = " + valueText(field, settings.*field.member) + "\r\n";
    return text;
}

Settings parseFlash(std::string_view text, std::vector<std::string>& complaints)
{
    // Starting from factory values means a missing line keeps its default instead of leaving a
    // member unset.
    Settings settings = factorySettings();
    // A profile saved by an editor may start with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    int lineNumber = 0;
    while (!text.empty())
    {
        // Without a further newline end is npos: substr takes the rest and the whole view is
        // consumed, so an unterminated last line is still read and the loop then ends.
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;

        // Text after # is a comment, as in a profile.
        const std::string_view line = trim(raw.substr(0, raw.find('#')));
        // raw.find('#') gives npos when there is no '#', and substr then keeps the whole line.
        if (line.empty())
            continue;
        // A line without '=', an unknown key, or a value parseValue rejects (out of range or an
        // unknown text) all fall through to the complaint below; equals is only used after a field
        // was found, so it is a real position.
        const size_t equals = line.find('=');
        const SettingField* field =
            equals == std::string_view::npos ? nullptr : findField(trim(line.substr(0, equals)));
        int value = 0;
        if (field && parseValue(*field, line.substr(equals + 1), value))
        {
            // When a key appears twice, the later line wins.
            settings.*field->member = value;
            continue;
        }
        // Binary garbage would make an unreadable message: show only the start of a printable line.
        std::string shown;
        // At most the first 40 characters, each one outside printable ASCII shown as '?'.
        for (char c : line.substr(0, 40))
            shown += (c >= 0x20 && c < 0x7f) ? c : '?';
        complaints.push_back("line " + std::to_string(lineNumber) + " \"" + shown +
                             "\" is no valid setting; factory value kept");
    }
    return settings;
}

namespace
{

// The whole file; nullopt when it does not exist or cannot be read (then `unreadable` is set, with
// a complaint).
std::optional<std::string> readSmallFile(const std::wstring& path,
                                         std::vector<std::string>& complaints, bool& unreadable)
{
    // Cleared on entry, so a true the caller passed in cannot survive a normal read.
    unreadable = false;
    // An empty path counts as absent, not as unreadable.
    if (path.empty())
        return std::nullopt;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        // A missing file or folder is the normal first-run case and raises no complaint; any other
        // error, such as denied access or a sharing violation, is reported with its code.
        unreadable = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        if (unreadable)
            complaints.push_back("cannot be read (error " + std::to_string(error) + ")");
        return std::nullopt;
    }
    // One byte more than the limit is allocated: a file of exactly maxFlashBytes is read whole,
    // while a longer one fills the buffer and is recognised as too large without reading the rest.
    std::string text(maxFlashBytes + 1, '\0');
    DWORD total = 0;
    DWORD got = 0;
    bool readable = true;
    // ReadFile may return fewer bytes than asked, so reading goes on until the buffer is full, end
    // of file (got == 0) or an error.
    while (total < text.size())
    {
        if (!ReadFile(file, text.data() + total, static_cast<DWORD>(text.size()) - total, &got,
                      nullptr))
        {
            readable = false;
            break;
        }
        if (got == 0)
            break;
        total += got;
    }
    CloseHandle(file);
    // For example a 65537-byte file gives total 65537, above 65536, and the complaint "is too
    // large".
    if (!readable || total > maxFlashBytes)
    {
        unreadable = true;
        complaints.push_back(readable ? "is too large" : "cannot be read");
        return std::nullopt;
    }
    // Drops the unused zero tail of the buffer.
    text.resize(total);
    return text;
}

bool saveText(const std::wstring& path, const std::string& text)
{
    if (path.empty())
        return false;
    // The Quorvex folder under LocalAppData does not exist before the first save.
    const std::wstring folder = parentFolder(path);
    // The result is ignored: a folder that is already there makes the call fail harmlessly, and a
    // real failure shows when the temporary cannot be created. Only the last folder level is
    // created.
    if (!folder.empty())
        CreateDirectoryW(folder.c_str(), nullptr);

    // The process id keeps two processes saving at once from sharing a temporary, and lets
    // removeStaleTemporaries check whether the writer still runs.
    const std::wstring temporary = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write or a failed flush counts as failure, so a partly written file is never renamed
    // over the old one.
    const bool complete =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size() && FlushFileBuffers(file);
    CloseHandle(file);
    // The replace happens only after the data is flushed, and write-through makes the rename reach
    // the disk before the call returns.
    if (complete && MoveFileExW(temporary.c_str(), path.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // On any failure the temporary is removed and the existing file stays as it was.
    DeleteFileW(temporary.c_str());
    return false;
}

// Keys of the working file's clock lines, matched at the start of a trimmed line and written with
// no blanks around '='.
constexpr std::string_view clockSecondsKey = "clock_seconds=";
constexpr std::string_view clockSetAtKey = "clock_set_at=";

} // namespace

// "<path>.<pid>.tmp" files whose writer has ended: a writer killed between writing and renaming.
void removeStaleTemporaries(const std::wstring& path)
{
    WIN32_FIND_DATAW found = {};
    // Matches names such as "flash.txt.1234.tmp" in the path's folder.
    const HANDLE search = FindFirstFileW((path + L".*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const std::wstring folder = parentFolder(path);
    do
    {
        const std::wstring name = found.cFileName;
        // The backward search starts before the ".tmp" suffix, so dot is the one in front of the
        // process id: "flash.txt.1234.tmp" gives pid 1234.
        const size_t dot = name.find_last_of(L'.', name.size() - 5);
        const DWORD pid = static_cast<DWORD>(wcstoul(name.c_str() + dot + 1, nullptr, 10));
        // A process that can be opened is checked without waiting, and one still running keeps its
        // file. When the open fails, ERROR_INVALID_PARAMETER is taken to mean no such process; any
        // other error keeps the file.
        if (const HANDLE writer = OpenProcess(SYNCHRONIZE, FALSE, pid))
        {
            const bool ended = WaitForSingleObject(writer, 0) == WAIT_OBJECT_0;
            CloseHandle(writer);
            if (!ended)
                continue;
        }
        else if (GetLastError() != ERROR_INVALID_PARAMETER) // that process exists, another user's
            continue;
        // cFileName holds only the name, so it is joined to the folder of path.
        DeleteFileW((folder.empty() ? name : folder + L"\\" + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

Settings loadFlash(const std::wstring& path, std::vector<std::string>& complaints)
{
    bool unreadable = false;
    const std::optional<std::string> text = readSmallFile(path, complaints, unreadable);
    // readSmallFile pushes exactly one complaint each time it sets unreadable, so back() is that
    // complaint.
    if (unreadable)
        complaints.back() += "; factory values used";
    // An absent and an unreadable file both give factory settings; only text that was read is
    // parsed.
    return text ? parseFlash(*text, complaints) : factorySettings();
}

bool saveFlash(const std::wstring& path, const Settings& settings)
{
    return saveText(path, formatFlash(settings));
}

std::wstring workingPath(const std::wstring& flashPath)
{
    return flashPath.empty() ? std::wstring() : flashPath + L".working";
}

std::optional<Working> loadWorking(const std::wstring& flashPath, bool& switchedOn,
                                   std::vector<std::string>& complaints)
{
    Working working;
    bool unreadable = false;
    const std::optional<std::string> text =
        readSmallFile(workingPath(flashPath), complaints, unreadable);
    // A working file that is there but cannot be read gives nullopt, never the flash values, which
    // would replace the working settings.
    if (unreadable)
        return std::nullopt;
    // No working file means the device was just switched on; the flash settings are used and the
    // clock keeps its zero, never set.
    switchedOn = !text;
    if (!text)
    {
        working.settings = loadFlash(flashPath, complaints);
        return working;
    }
    // The clock's two lines, then the settings as the flash file holds them.
    std::string settings;
    for (size_t start = 0; start < text->size();)
    {
        // find gives npos on the last line and min clamps it to the size, so a line without a
        // newline is still taken, and start then passes the size and ends the loop.
        const size_t end = std::min(text->find('\n', start), text->size());
        const std::string_view line = trim(std::string_view(*text).substr(start, end - start));
        start = end + 1;
        long long value = 0;
        // Clock lines are kept out of the text given to parseFlash; a bad or negative number
        // leaves the field at its default without a complaint.
        if (line.starts_with(clockSecondsKey) || line.starts_with(clockSetAtKey))
        {
            const bool seconds = line.starts_with(clockSecondsKey);
            const std::string_view number =
                line.substr((seconds ? clockSecondsKey : clockSetAtKey).size());
            if (std::from_chars(number.data(), number.data() + number.size(), value).ec ==
                    std::errc() &&
                value >= 0)
            {
                if (seconds)
                    working.clockSeconds = static_cast<int>(value % 86400);
                else
                    working.clockSetAt = static_cast<uint64_t>(value);
            }
            continue;
        }
        // Every other line, comment lines too, goes on to parseFlash, so line numbers in its
        // complaints count within this text, not within the file.
        settings.append(line);
        settings += '\n';
    }
    working.settings = parseFlash(settings, complaints);
    return working;
}

bool saveWorking(const std::wstring& flashPath, const Working& working)
{
    std::string text =
        "# Quorvex MCU working settings and clock (simulated); delete the file to\r\n"
        "# switch the device off and on\r\n";
    // The clock lines go first, with no blanks around '=', which is the form loadWorking's prefix
    // checks expect.
    text += std::string(clockSecondsKey) + std::to_string(working.clockSeconds) + "\r\n";
    text += std::string(clockSetAtKey) + std::to_string(working.clockSetAt) + "\r\n";
    return saveText(workingPath(flashPath), text + formatFlash(working.settings));
}

} // namespace quorvex_sim
