// The MCU's flash copy of the settings, kept in a small text file of key=value lines.
#pragma once

#include "Settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex_sim
{

// QUORVEX_SIM_FLASH if set, otherwise %LOCALAPPDATA%\Quorvex\flash.txt; empty if neither is known.
std::wstring flashPath();

std::string formatFlash(const Settings& settings);

// Lines that are missing or bad leave their factory value; each bad line adds one complaint.
Settings parseFlash(std::string_view text, std::vector<std::string>& complaints);

// A missing or unreadable file gives factory values.
Settings loadFlash(const std::wstring& path, std::vector<std::string>& complaints);

// "<path>.<pid>.tmp" files whose writer has ended (killed between writing and renaming) go.
void removeStaleTemporaries(const std::wstring& path);

// Writes beside the file first and then replaces it, so a crash leaves the old file or the new one.
bool saveFlash(const std::wstring& path, const Settings& settings);

// What a powered controller keeps in its memory: the working settings and its clock. They live in
// a file beside the flash file, shared by every process that loads the library and kept between
// runs; without that file the device has just been switched on, and starts from flash.
struct Working
{
    Settings settings;
    int clockSeconds = 0;    // time of day the clock was set to,
    uint64_t clockSetAt = 0; // at this UTC time (FILETIME units); 0: never set

    bool operator==(const Working&) const = default;
};

// The flash file's path with ".working" appended; empty if the flash path is.
std::wstring workingPath(const std::wstring& flashPath);

// The working file, or, where there is none, the flash file: the device was just switched on.
// nullopt, with a complaint, when the working file is there but cannot be read: taking the flash
// file then would silently lose the working settings.
std::optional<Working> loadWorking(const std::wstring& flashPath, bool& switchedOn,
                                   std::vector<std::string>& complaints);

bool saveWorking(const std::wstring& flashPath, const Working& working);

} // namespace quorvex_sim
