// How quorvexctl writes settings, times and paths: as text for people and as JSON for scripts.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/Output.h"
#include "device/Settings.h"

// A group's values as one Get returned them.
struct Reading
{
    int result = 0;
    std::vector<int> values;
    bool Ok() const { return result == 1; }
};

// The name padded to the column where values start.
std::string Padded(const std::string& name);
Json CodeJson(const Setting& setting, int code);
// A value that could not be read: "?" and no code.
Json UnknownJson();
// A setting as the read found it: its text and code, or unknown when the read failed.
Json ReadingJson(const Setting& setting, const Reading& reading);
// The value's text and, for codes, the code: "High  (1)".
std::string CodeText(const Setting& setting, int code);
// "?" when the value is not known.
std::string ValueText(const Setting& setting, std::optional<int> code);
// "2024/01/05 09:03:07:045", or ISO 8601 for JSON and CSV.
std::string TimeText(const SYSTEMTIME& time, bool bIso);
std::filesystem::path PathOf(const std::string& utf8);
