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
            session.Data() << Padded(setting->name) << text << '\n';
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
    return std::filesystem::path(Wide(utf8));
}

bool Session::Recover()
{
    const Recovery recovery = RecoverCutChanges();
    if (!recovery.Found())
        return true;
    const std::string who =
        "a change by " + (recovery.program.empty() ? "another program" : recovery.program);
    std::string restored;
    std::string different;
    for (const PutBack& group : recovery.groups)
    {
        if (group.outcome == PutBack::Restored)
            Changed();
        for (const Setting* setting : SettingsOf(*group.group))
        {
            const auto slot = static_cast<size_t>(setting->slot);
            const int before = group.before[slot];
            ::Json entry{{"setting", setting->name},
                         {"status", group.outcome == PutBack::AsBefore   ? "unchanged"
                                    : group.outcome == PutBack::Restored ? "restored"
                                                                         : "still different"},
                         {"value", CodeJson(*setting, before)}};
            if (group.outcome == PutBack::Restored)
                restored += (restored.empty() ? "" : ", ") + std::string(setting->name) + " " +
                            Utf8(TextOf(*setting, before));
            if (group.outcome == PutBack::StillDifferent)
            {
                const std::optional<int> found =
                    group.found.empty() ? std::nullopt : std::optional<int>(group.found[slot]);
                entry["found"] = found ? CodeJson(*setting, *found) : UnknownJson();
                if (found != before)
                    different += (different.empty() ? "" : ", ") + std::string(setting->name) +
                                 " is " + ValueText(*setting, found) + " (was " +
                                 Utf8(TextOf(*setting, before)) + ")";
            }
            m_recovered.push_back(entry);
        }
    }
    for (const std::string& damaged : recovery.damaged)
    {
        m_recovered.push_back(::Json{{"record", damaged}, {"status", "damaged"}});
        m_console.err << "quorvexctl: a change record is damaged and was not acted on: " << damaged
                      << "; check the device's settings, then remove the record" << std::endl;
    }
    if (recovery.Failed())
    {
        Fail(who + " was cut off and could not be put back: " + different +
                 "; the vehicle needs attention (the next command tries again)",
             kExitPartlyApplied);
        return false;
    }
    if (!recovery.groups.empty())
        m_console.err << "quorvexctl: " << who << " was cut off; "
                      << (restored.empty() ? "it had not reached the device"
                                           : "put back as it was: " + restored)
                      << std::endl;
    return true;
}
