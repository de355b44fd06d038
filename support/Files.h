// The small file and text helpers of the test and benchmark programs.
#pragma once

#include <windows.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// A file whole, as bytes; empty if it cannot be read. Others may be writing it.
inline std::string FileBytes(const std::wstring& path)
{
    std::string bytes;
    const HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[16384];
    DWORD got = 0;
    while (ReadFile(hFile, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(hFile);
    return bytes;
}

// A text file whole, its \r\n read as \n (the programs write in text mode).
inline std::string FileText(const std::wstring& path)
{
    std::string text = FileBytes(path);
    std::erase(text, '\r');
    return text;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// UTF-8, for messages.
inline std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

// The folder of a path, with its final backslash.
inline std::wstring Folder(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// Where a test or benchmark program finds the files built beside it.
inline std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return Folder(path);
}

// The user's temporary folder, with its final backslash.
inline std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

// A file of its own in the temporary folder, made empty: the prefix's first three letters and a
// number no other file there has. Empty when none could be made.
inline std::wstring NewTempFile(const wchar_t* prefix)
{
    wchar_t path[MAX_PATH] = {};
    return GetTempFileNameW(TempFolder().c_str(), prefix, 0, path) ? path : L"";
}

// A folder of a test's own under %TEMP%, named by the prefix, the process and a count, made
// empty (one left by an earlier run of the same process id must hand nothing over) and removed
// with the object.
class ScratchFolder
{
public:
    explicit ScratchFolder(const wchar_t* prefix)
    {
        static int s_nFolders = 0;
        m_path = TempFolder() + prefix + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++s_nFolders) + L"\\";
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        std::filesystem::create_directories(m_path, ignored);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, with its final backslash.
    const std::wstring& Path() const { return m_path; }
    std::wstring operator/(const std::wstring& name) const { return m_path + name; }

private:
    std::wstring m_path;
};
