#include "Flash.h"

#include "Host.h"
#include "Text.h"

#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>

namespace quorvex_sim
{

namespace
{

// Far larger than any flash file we write; anything bigger is not ours.
constexpr DWORD maxFlashBytes = 64 * 1024;

std::wstring localAppData()
{
    PWSTR folder = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder)
        result = folder;
    CoTaskMemFree(folder);
    if (result.empty())
        result = environmentVariable(L"LOCALAPPDATA");
    return result;
}

std::wstring parentFolder(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

} // namespace

std::wstring flashPath()
{
    std::wstring path = environmentVariable(L"QUORVEX_SIM_FLASH");
    if (!path.empty())
        return path;
    const std::wstring base = localAppData();
    return base.empty() ? std::wstring() : base + L"\\Quorvex\\flash.txt";
}

std::string formatFlash(const Settings& settings)
{
    std::string text = "# Quorvex MCU flash (simulated)\r\n";
    for (const SettingField& field : settingFields)
        text += std::string(field.key) + '=' + std::to_string(settings.*field.member) + "\r\n";
    return text;
}

Settings parseFlash(std::string_view text, std::vector<std::string>& complaints)
{
    Settings settings = factorySettings();
    int lineNumber = 0;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;

        const std::string_view line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        const size_t equals = line.find('=');
        const SettingField* field =
            equals == std::string_view::npos ? nullptr : findField(trim(line.substr(0, equals)));
        int value = 0;
        if (field && parseInt(trim(line.substr(equals + 1)), value) && value >= field->min &&
            value <= field->max)
        {
            settings.*field->member = value;
            continue;
        }
        // Binary garbage would make an unreadable message: show only the start of a printable line.
        std::string shown;
        for (char c : line.substr(0, 40))
            shown += (c >= 0x20 && c < 0x7f) ? c : '?';
        complaints.push_back("line " + std::to_string(lineNumber) + " \"" + shown +
                             "\" is no valid setting; factory value kept");
    }
    return settings;
}

Settings loadFlash(const std::wstring& path, std::vector<std::string>& complaints)
{
    if (path.empty())
        return factorySettings();
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            complaints.push_back("cannot be read (error " + std::to_string(error) +
                                 "); factory values used");
        return factorySettings();
    }
    std::string text(maxFlashBytes + 1, '\0');
    DWORD total = 0;
    DWORD got = 0;
    bool readable = true;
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
    if (!readable || total > maxFlashBytes)
    {
        complaints.push_back(readable ? "is too large; factory values used"
                                      : "cannot be read; factory values used");
        return factorySettings();
    }
    text.resize(total);
    return parseFlash(text, complaints);
}

bool saveFlash(const std::wstring& path, const Settings& settings)
{
    if (path.empty())
        return false;
    // The Quorvex folder under LocalAppData does not exist before the first save.
    const std::wstring folder = parentFolder(path);
    if (!folder.empty())
        CreateDirectoryW(folder.c_str(), nullptr);

    const std::wstring temporary = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::string text = formatFlash(settings);
    DWORD written = 0;
    const bool complete =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (complete && MoveFileExW(temporary.c_str(), path.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

} // namespace quorvex_sim
