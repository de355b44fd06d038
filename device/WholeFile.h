// Files written whole or not at all: the bytes go to a file beside the path, are flushed, and the
// file then takes the path's name, so that a kill at any moment leaves the old file or the new
// one, never part of one.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

enum class Existing
{
    Replace, // a file already at the path is replaced (a profile exported again)
    Keep,    // a file already at the path stays, and the write fails (a change record)
};

// 0 when the file is in place; otherwise the system's error code, and nothing is left behind.
DWORD WriteWhole(const std::wstring& path, std::string_view bytes, Existing existing);
