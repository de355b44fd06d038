#include "cli/Session.h"

#include <algorithm>
#include <cstdio>

std::string Dump(const Json& json, int indent)
{
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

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
    return reading.Ok() ? CodeJson(setting, reading.values[static_cast<size_t>(setting.slot)])
                        : UnknownJson();
}

std::string CodeText(const Setting& setting, int code)
{
    const std::string text = Utf8(TextOf(setting, code));
    return setting.kind == Kind::Number ? text : text + "  (" + std::to_string(code) + ")";
}

void ShowSettings(Session& session, const std::vector<const Setting*>& settings, Json& document)
{
    for (const Setting* setting : settings)
    {
        Json value;
        std::string text;
        if (setting->kind == Kind::Bios)
        {
            const std::optional<std::wstring> bios = ReadBiosVersion();
            if (!bios)
                session.Fail("Get_BIOS_Version failed");
            value = Json{{"text", bios ? Utf8(*bios) : "?"}};
            text = bios ? Utf8(*bios) : "?";
        }
        else
        {
            const Reading& reading = session.Read(*setting->group);
            value = ReadingJson(*setting, reading);
            text = reading.Ok()
                       ? CodeText(*setting, reading.values[static_cast<size_t>(setting->slot)])
                       : "?";
        }
        if (session.Json())
            document[setting->name] = value;
        else
            session.Out() << Padded(setting->name) << text << '\n';
    }
}

std::vector<const Setting*> SettingsOf(const Group& group)
{
    std::vector<const Setting*> settings;
    for (const Setting& setting : Settings())
        if (setting.group == &group)
            settings.push_back(&setting);
    return settings;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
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
    std::wstring wide(utf8.size(), L'\0');
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                             wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(std::max(length, 0)));
    return std::filesystem::path(wide);
}
