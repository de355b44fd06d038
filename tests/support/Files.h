// The small file and text helpers of the test and benchmark programs.
#pragma once

#include <windows.h>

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
