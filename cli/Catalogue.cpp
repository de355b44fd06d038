/*
 * Builds quorvexctl's fixed catalogue of settings and converts between their device codes and
 * typed text. Each Operation pairs one device Get with its Set, whose lambdas move values between
 * the device's argument order and the catalogue's array order. Each Setting points at one
 * Operation and picks its value by slot. Lookup and parsing normalise typed text with Normal
 * before comparing it with names and texts.
 */
#include "cli/Catalogue.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "device/Quorvex.h"
#include "platform/Services.h"

namespace
{
// The catalogue keeps the page's order of the values; the device takes some in another order.
constexpr Operation kStartupShutdown{
    "GetStartupShutdownOption", "SetStartupShutdownOption", 1,
    [](int* v) { return GetStartupShutdownOption(v); },
    [](const int* v) -> const char*
    { return SetStartupShutdownOption(v[0]) == 1 ? nullptr : "SetStartupShutdownOption"; }};
// power_off_delay, delay_off_time, power_on_delay, delay_on_time
constexpr Operation kDelay{
    "GetDelayTimeOption", "SetDelayTimeOption", 4,
    [](int* v) { return GetDelayTimeOption(&v[1], &v[3], &v[0], &v[2]); },
    [](const int* v) -> const char*
    { return SetDelayTimeOption(v[1], v[0], v[3], v[2]) == 1 ? nullptr : "SetDelayTimeOption"; }};
// Each Set lambda returns nullptr only when the device call returns 1, and otherwise returns that
// call's name for the error message.
constexpr Operation kRTCStatus{"GetRTCStatus", "SetRTCControl", 1,
                               [](int* v) { return GetRTCStatus(v); },
                               [](const int* v) -> const char*
                               { return SetRTCControl(v[0]) == 1 ? nullptr : "SetRTCControl"; }};
// As in the window: a wake-up time means something only once the device clock tells the PC's time.
constexpr Operation kWakeUpTime{
    "GetAlarmTimer", "SetAlarmTimer", 3, [](int* v) { return GetAlarmTimer(&v[0], &v[1], &v[2]); },
    [](const int* v) -> const char*
    {
        // The device clock is set from the PC's local time before the alarm. A failure there
        // returns "SetRTCTimer" without sending SetAlarmTimer.
        SYSTEMTIME now = {};
        AfxGetLocalTime(&now);
        if (SetRTCTimer(now.wHour, now.wMinute, now.wSecond) != 1)
            return "SetRTCTimer";
        return SetAlarmTimer(v[0], v[1], v[2]) == 1 ? nullptr : "SetAlarmTimer";
    }};
// Set takes all four outputs at once, so changing one GPO slot needs the values array to hold the
// other three as well.
constexpr Operation kGPO{"GetGPOStatus", "SetGPOControl", 4,
                         [](int* v) { return GetGPOStatus(&v[0], &v[1], &v[2], &v[3]); },
                         [](const int* v) -> const char* {
                             return SetGPOControl(v[0], v[1], v[2], v[3]) == 1 ? nullptr
                                                                               : "SetGPOControl";
                         }};
constexpr Operation kWakeOnLan{
    "GetWakeOnLanStatus", "SetWakeOnLanControl", 1, [](int* v) { return GetWakeOnLanStatus(v); },
    [](const int* v) -> const char*
    { return SetWakeOnLanControl(v[0]) == 1 ? nullptr : "SetWakeOnLanControl"; }};
constexpr Operation kProgramLED{
    "GetProgramLEDStatus", "SetProgramLEDControl", 1, [](int* v) { return GetProgramLEDStatus(v); },
    [](const int* v) -> const char*
    { return SetProgramLEDControl(v[0]) == 1 ? nullptr : "SetProgramLEDControl"; }};
constexpr Operation kExternal12V{
    "GetExternal12VStatus", "SetExternal12VControl", 1,
    [](int* v) { return GetExternal12VStatus(v); },
    [](const int* v) -> const char*
    { return SetExternal12VControl(v[0]) == 1 ? nullptr : "SetExternal12VControl"; }};
constexpr Operation kWWAN{"GetWWANStatus", "SetWWANControl", 2,
                          [](int* v) { return GetWWANStatus(&v[0], &v[1]); },
                          [](const int* v) -> const char*
                          { return SetWWANControl(v[0], v[1]) == 1 ? nullptr : "SetWWANControl"; }};
// CN4, CN7 and two values no page shows; they go back to the device as it reported them.
constexpr Operation kWiFi{"GetWiFiStatus", "SetWiFiControl", 4,
                          [](int* v) { return GetWiFiStatus(&v[0], &v[1], &v[2], &v[3]); },
                          [](const int* v) -> const char* {
                              return SetWiFiControl(v[0], v[1], v[2], v[3]) == 1 ? nullptr
                                                                                 : "SetWiFiControl";
                          }};
constexpr Operation kSIMCard{"GetSIMCardStatus", "SetSIMCardSelect", 1,
                             [](int* v) { return GetSIMCardStatus(v); },
                             [](const int* v) -> const char* {
                                 return SetSIMCardSelect(v[0]) == 1 ? nullptr : "SetSIMCardSelect";
                             }};
// The remaining single-value groups map v[0] straight to the device's one argument in both
// directions.
constexpr Operation kBT{"GetBTStatus", "SetBTControl", 1, [](int* v) { return GetBTStatus(v); },
                        [](const int* v) -> const char*
                        { return SetBTControl(v[0]) == 1 ? nullptr : "SetBTControl"; }};
constexpr Operation kGPS{"GetGPSStatus", "SetGPSControl", 1, [](int* v) { return GetGPSStatus(v); },
                         [](const int* v) -> const char*
                         { return SetGPSControl(v[0]) == 1 ? nullptr : "SetGPSControl"; }};

// Read only.
constexpr Operation kMCUVersion{"GetMCUVersion", nullptr, 1,
                                [](int* v) { return GetMCUVersion(v); }, nullptr};
// Read-only operations have no setName and no set, so Writable() is false for every setting built
// on them.
constexpr Operation kIgnition{"GetIgnitionStatus", nullptr, 1,
                              [](int* v) { return GetIgnitionStatus(v); }, nullptr};
constexpr Operation kSupplyVoltage{"GetSupplyVoltage", nullptr, 1,
                                   [](int* v) { return GetSupplyVoltage(v); }, nullptr};
constexpr Operation kPowerType{"GetPowerType", nullptr, 1, [](int* v) { return GetPowerType(v); },
                               nullptr};
// Five inputs, read into slots 0 to 4, which the gpi1 to gpi5 settings pick out.
constexpr Operation kGPI{"GetGPIStatus", nullptr, 5,
                         [](int* v) { return GetGPIStatus(&v[0], &v[1], &v[2], &v[3], &v[4]); },
                         nullptr};

// Table settings have no limit and no format; items is left empty unless the choice list has its
// own spellings.
Setting Table(const char* name, const char* page, const char* label, const Operation& operation,
              int slot, CodeTable texts, CodeTable items = {})
{
    return {name, page, label, Kind::Table, &operation, slot, texts, items, 0, nullptr};
}

// Every Number setting is a part of the wake-up time on system2: slot 0, 1 or 2 picks hour, minute
// or second of kWakeUpTime, and limit bounds the value.
Setting Number(const char* name, const char* label, int slot, int limit)
{
    return {name, "system2", label, Kind::Number, &kWakeUpTime, slot, {}, {}, limit, nullptr};
}

// Formatted settings sit on system1 and use slot 0; TextOf shows them through format.
Setting Formatted(const char* name, const char* label, const Operation& operation,
                  std::wstring (*format)(int))
{
    return {name, "system1", label, Kind::Formatted, &operation, 0, {}, {}, 0, format};
}

// Lower case, blanks trimmed and each run of blanks made one, so that a typed text matches.
std::string Normal(const std::string& text)
{
    // "  Delay  Off\tTime " becomes "delay off time". A leading blank is never added because
    // result is still empty.
    std::string result;
    for (char c : text)
    {
        // The cast to unsigned char keeps isspace and tolower defined for bytes above 127.
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            if (!result.empty() && result.back() != ' ')
                result += ' ';
        }
        else
            result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

// Accepts decimal digits with an optional minus and nothing else. "010" gives 10, while "0x10",
// "+5", " 5" and numbers beyond int's range give nullopt.
std::optional<int> WholeNumber(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}
} // namespace

// Built once, on the first call, so the returned reference and pointers into it stay valid for the
// rest of the program. kDelay's four settings use the catalogue's slots 0 to 3, and its lambdas
// reorder them differently for Get and for Set.
const std::vector<Setting>& Settings()
{
    static const std::vector<Setting> settings = {
        {"bios_version", "system1", "BIOS Version", Kind::Bios, nullptr, 0, {}, {}, 0, nullptr},
        Formatted("mcu_version", "MCU Version", kMCUVersion, MCUVersionText),
        Table("ignition", "system1", "Ignition", kIgnition, 0, kIgnitionTexts),
        Formatted("input_voltage", "Input Voltage", kSupplyVoltage, SupplyVoltageText),
        Table("power_type", "system1", "Power Type", kPowerType, 0, kPowerTypeTexts),
        Table("voltage_level", "system1", "Low Battery Voltage Protection: Voltage Level",
              kStartupShutdown, 0, kVoltageLevelTexts),

        Table("power_off_delay", "system2", "Power Off Delay", kDelay, 0, kEnableTexts),
        Table("delay_off_time", "system2", "Delay Off Time", kDelay, 1, kDelayOffTimeTexts,
              kDelayOffTimeItems),
        Table("power_on_delay", "system2", "Power On Delay", kDelay, 2, kEnableTexts),
        Table("delay_on_time", "system2", "Delay On Time", kDelay, 3, kDelayOnTimeTexts,
              kDelayOnTimeItems),
        Table("rtc_wakeup", "system2", "RTC Wake Up", kRTCStatus, 0, kEnableTexts),
        Number("wakeup_hour", "RTC Wake Up Timer: Hour", 0, 24),
        Number("wakeup_minute", "RTC Wake Up Timer: Min", 1, 60),
        Number("wakeup_second", "RTC Wake Up Timer: Sec", 2, 60),

        Table("gpo1", "io", "GPO1", kGPO, 0, kLevelTexts),
        Table("gpo2", "io", "GPO2", kGPO, 1, kLevelTexts),
        Table("gpo3", "io", "GPO3", kGPO, 2, kLevelTexts),
        Table("gpo4", "io", "GPO4", kGPO, 3, kLevelTexts),
        Table("gpi1", "io", "GPI1", kGPI, 0, kLevelTexts),
        Table("gpi2", "io", "GPI2", kGPI, 1, kLevelTexts),
        Table("gpi3", "io", "GPI3", kGPI, 2, kLevelTexts),
        Table("gpi4", "io", "GPI4", kGPI, 3, kLevelTexts),
        Table("gpi5", "io", "GPI5", kGPI, 4, kLevelTexts),
        Table("wake_on_lan", "io", "Wake On Lan", kWakeOnLan, 0, kEnableTexts),
        Table("program_led", "io", "Programmable LED1", kProgramLED, 0, kLEDTexts),
        Table("external_12v", "io", "External 12V", kExternal12V, 0, kEnableTexts),

        Table("wwan", "module", "WWAN 1 (CN18)", kWWAN, 0, kEnableTexts),
        Table("wwan_wakeup", "module", "WWAN Wakeup 1", kWWAN, 1, kEnableTexts),
        Table("wifi_cn4", "module", "WiFi (CN4)", kWiFi, 0, kEnableTexts),
        Table("wifi_cn7", "module", "WiFi (CN7)", kWiFi, 1, kEnableTexts),
        Table("sim_card", "module", "SIM Card", kSIMCard, 0, kSIMCardTexts),
        Table("bluetooth", "module", "Bluetooth", kBT, 0, kEnableTexts),
        Table("gps", "module", "GPS", kGPS, 0, kEnableTexts),
    };
    return settings;
}

// Only case and blanks are normalised, so "GPO1" finds "gpo1" but "wake on lan" does not find
// "wake_on_lan". Returns nullptr when nothing matches.
const Setting* FindSetting(const std::string& name)
{
    const std::string wanted = Normal(name);
    const auto& settings = Settings();
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const Setting& setting) { return wanted == setting.name; });
    return found == settings.end() ? nullptr : &*found;
}

const std::vector<std::string>& Pages()
{
    static const std::vector<std::string> pages = {"system1", "system2", "io", "module"};
    return pages;
}

// Unknown codes are shown rather than rejected: a Table code outside its texts, negative or too
// large, reads "Undefined".
std::wstring TextOf(const Setting& setting, int code)
{
    switch (setting.kind)
    {
    case Kind::Table:
        if (code < 0 || static_cast<size_t>(code) >= setting.texts.size())
            return L"Undefined";
        return setting.texts[static_cast<size_t>(code)];
    case Kind::Formatted:
        return setting.format(code);
    case Kind::Number:
    case Kind::Bios:
        break;
    }
    // Number and Bios values are shown as plain decimal, so minute 7 reads "7".
    return std::to_wstring(code);
}

std::optional<int> ParseValue(const Setting& setting, const std::string& value)
{
    const std::string wanted = Normal(value);
    // Number settings have no texts, so their range comes from limit: wakeup_minute accepts 0 to
    // 59.
    const int count =
        setting.kind == Kind::Number ? setting.limit : static_cast<int>(setting.texts.size());
    // Anything that reads as a whole number is taken as a code and never searched for as text;
    // "60" for a minute gives nullopt.
    if (const std::optional<int> code = WholeNumber(wanted))
    {
        if (*code >= 0 && *code < count)
            return code;
        return std::nullopt;
    }
    // Texts are searched before items, and the first match wins; a match at position i in either
    // table means code i.
    for (CodeTable table : {setting.texts, setting.items})
        for (size_t i = 0; i < table.size(); ++i)
            if (Normal(Utf8(table[i])) == wanted)
                return static_cast<int>(i);
    return std::nullopt;
}

std::string AllowedValues(const Setting& setting)
{
    // For wakeup_hour, with limit 24, this gives "a whole number from 0 to 23".
    if (setting.kind == Kind::Number)
        return "a whole number from 0 to " + std::to_string(setting.limit - 1);
    std::string list;
    for (size_t i = 0; i < setting.texts.size(); ++i)
        list += (i ? ", " : "") + std::to_string(i) + " \"" + Utf8(setting.texts[i]) + "\"";
    return list;
}

// Sizes the output with one call and fills it with a second. Empty input returns at once, before
// the sizing call.
std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          size, nullptr, nullptr);
    return result;
}
