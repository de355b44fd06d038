// The MCU's flash copy of the settings, kept in a small text file of key=value lines.
#pragma once

#include "Settings.h"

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

// Writes beside the file first and then replaces it, so a crash leaves the old file or the new one.
bool saveFlash(const std::wstring& path, const Settings& settings);

} // namespace quorvex_sim
