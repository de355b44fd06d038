#include "cli/Format.h"

#include <algorithm>
#include <cstdio>

// Formats setting values, times and paths for quorvexctl's text and JSON output through the
// catalogue's TextOf and Utf8. Pads to 17 columns: "gpo1" gains thirteen spaces, while a name of
// 17 characters or more still gets one.
std::string Padded(const std::string& name)
{
    std::string padded = name;
    padded.resize(std::max<size_t>(padded.size() + 1, 17), ' ');
    return padded;
}

Json CodeJson(const Setting& setting, int code)
{
    return Json{{"text", Utf8(TextOf(setting, code))}, {"code", code}};
}

Json UnknownJson()
{
    return Json{{"text", "?"}, {"code", nullptr}};
}

Json ReadingJson(const Setting& setting, const Reading& reading)
{
    // values must hold the setting's slot whenever the read succeeded.
    return reading.Ok() ? CodeJson(setting, reading.values[static_cast<size_t>(setting.slot)])
                        : UnknownJson();
}

std::string CodeText(const Setting& setting, int code)
{
    const std::string text = Utf8(TextOf(setting, code));
    // Number values show without a code, as "45", while others read "High  (1)".
    return setting.kind == Kind::Number ? text : text + "  (" + std::to_string(code) + ")";
}

std::string ValueText(const Setting& setting, std::optional<int> code)
{
    return code ? Utf8(TextOf(setting, *code)) : "?";
}

std::string TimeText(const SYSTEMTIME& time, bool bIso)
{
    char text[40];
    snprintf(text, sizeof text,
             bIso ? "%04d-%02d-%02dT%02d:%02d:%02d.%03d" : "%04d/%02d/%02d %02d:%02d:%02d:%03d",
             time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
             time.wMilliseconds);
    return text;
}

std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(Wide(utf8));
}
