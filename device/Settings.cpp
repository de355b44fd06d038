/*
 * Defines every device group as a Get that fills an array in the model's value order, plus, for
 * settable groups, a write that calls the device's Set and turns its result into a Sent. Send is
 * the one entry point for writing a group, and only it applies a group's fixForChange. The rest
 * works over kSettings for the pages and the command line: name lookup, page order, a code's text,
 * parsing typed values, and listing allowed values. Typed text is matched through Normal, so case
 * and runs of blanks are ignored.
 */
#include "device/Settings.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "device/Quorvex.h"
#include "device/PcClock.h"

namespace
{
// Any result other than 1 counts as failure and names this call. A single Set never touches the
// clock, so clockSetBy stays nullptr.
Sent Result(int result, const SetCall& call)
{
    return {result == 1 ? nullptr : &call, nullptr};
}

constexpr SetCall kSetStartupShutdownOption{"SetStartupShutdownOption",
                                            L"Set Startup Shutdown Option"};
constexpr SetCall kSetDelayTimeOption{"SetDelayTimeOption", L"Set Delay Time Option"};
constexpr SetCall kSetRTCControl{"SetRTCControl", L"Set RTC Control"};
constexpr SetCall kSetAlarmTimer{"SetAlarmTimer", L"Set Alarm Timer"};
constexpr SetCall kSetGPOControl{"SetGPOControl", L"Set GPO"};
constexpr SetCall kSetWakeOnLanControl{"SetWakeOnLanControl", L"Set Wake On Lan"};
constexpr SetCall kSetProgramLEDControl{"SetProgramLEDControl", L"Set Program LED Control"};
constexpr SetCall kSetExternal12VControl{"SetExternal12VControl", L"Set External 12V Control"};
constexpr SetCall kSetWWANControl{"SetWWANControl", L"Set WWAN Control"};
constexpr SetCall kSetWiFiControl{"SetWiFiControl", L"Set WiFi Control"};
constexpr SetCall kSetSIMCardSelect{"SetSIMCardSelect", L"Set SIM Card Select"};
constexpr SetCall kSetBTControl{"SetBTControl", L"Set BT Control"};
constexpr SetCall kSetGPSControl{"SetGPSControl", L"Set GPS Control"};
constexpr SetCall kSetRTCTimer{"SetRTCTimer", L"Set RTC Timer"};
} // namespace

const DeviceAction kLoadDefault{{"SetLoadDefault", L"Load Default"}, SetLoadDefault, true};
const DeviceAction kFlashUpdate{{"SetFlashUpdate", L"Update Flash"}, SetFlashUpdate, false};

// Read only.
const Group kMCUVersion{"GetMCUVersion", 1, [](int* v) { return GetMCUVersion(v); }, nullptr,
                        nullptr};
const Group kIgnition{"GetIgnitionStatus", 1, [](int* v) { return GetIgnitionStatus(v); }, nullptr,
                      nullptr};
const Group kSupplyVoltage{"GetSupplyVoltage", 1, [](int* v) { return GetSupplyVoltage(v); },
                           nullptr, nullptr};
const Group kPowerType{"GetPowerType", 1, [](int* v) { return GetPowerType(v); }, nullptr, nullptr};
// Read only: five inputs in one Get and no Set, so none of the gpi settings is writable.
const Group kGPI{"GetGPIStatus", 5,
                 [](int* v) { return GetGPIStatus(&v[0], &v[1], &v[2], &v[3], &v[4]); }, nullptr,
                 nullptr};

const Group kStartupShutdown{
    "GetStartupShutdownOption", 1, [](int* v) { return GetStartupShutdownOption(v); },
    &kSetStartupShutdownOption,
    [](const int* v) { return Result(SetStartupShutdownOption(v[0]), kSetStartupShutdownOption); }};
// power_off_delay, delay_off_time, power_on_delay, delay_on_time: the device reports and takes
// them in two other orders.
const Group kDelayTime{
    "GetDelayTimeOption", 4, [](int* v) { return GetDelayTimeOption(&v[1], &v[3], &v[0], &v[2]); },
    &kSetDelayTimeOption,
    [](const int* v)
    { return Result(SetDelayTimeOption(v[1], v[0], v[3], v[2]), kSetDelayTimeOption); }};
const Group kRTCWakeUp{"GetRTCStatus", 1, [](int* v) { return GetRTCStatus(v); }, &kSetRTCControl,
                       [](const int* v) { return Result(SetRTCControl(v[0]), kSetRTCControl); }};
// Setting the wake-up time sets the device clock to the PC's time of day first: a wake-up time
// means something only once the device's clock tells the PC's time.
const Group kWakeUpTime{
    "GetAlarmTimer", 3, [](int* v) { return GetAlarmTimer(&v[0], &v[1], &v[2]); }, &kSetAlarmTimer,
    [](const int* v) -> Sent
    {
        // Only the hour, minute and second of the PC's local time are sent, and the date is
        // dropped.
        SYSTEMTIME now = {};
        PcLocalTime(&now);
        // If the clock cannot be set, the alarm is not sent, and the clock call is reported as the
        // failure with no clock change.
        if (SetRTCTimer(now.wHour, now.wMinute, now.wSecond) != 1)
            return {&kSetRTCTimer, nullptr};
        // Once set, the clock stays set whatever the alarm call does, so clockSetBy names it even
        // when SetAlarmTimer fails.
        return {Result(SetAlarmTimer(v[0], v[1], v[2]), kSetAlarmTimer).failed, &kSetRTCTimer};
    }};
// All four outputs go in one Set, so changing one output sends the other three with whatever the
// array holds for them.
const Group kGPO{"GetGPOStatus", 4, [](int* v) { return GetGPOStatus(&v[0], &v[1], &v[2], &v[3]); },
                 &kSetGPOControl,
                 [](const int* v)
                 { return Result(SetGPOControl(v[0], v[1], v[2], v[3]), kSetGPOControl); }};
const Group kWakeOnLan{
    "GetWakeOnLanStatus", 1, [](int* v) { return GetWakeOnLanStatus(v); }, &kSetWakeOnLanControl,
    [](const int* v) { return Result(SetWakeOnLanControl(v[0]), kSetWakeOnLanControl); }};
const Group kProgramLED{
    "GetProgramLEDStatus", 1, [](int* v) { return GetProgramLEDStatus(v); }, &kSetProgramLEDControl,
    [](const int* v) { return Result(SetProgramLEDControl(v[0]), kSetProgramLEDControl); }};
const Group kExternal12V{"GetExternal12VStatus", 1, [](int* v) { return GetExternal12VStatus(v); },
                         &kSetExternal12VControl,
                         [](const int* v)
                         { return Result(SetExternal12VControl(v[0]), kSetExternal12VControl); }};
const Group kWWAN{"GetWWANStatus", 2, [](int* v) { return GetWWANStatus(&v[0], &v[1]); },
                  &kSetWWANControl,
                  [](const int* v) { return Result(SetWWANControl(v[0], v[1]), kSetWWANControl); }};
// The device's two other WiFi values are no settings: a change sends them as 1 and 1, as the
// maker's own program does, and a put-back as they were read.
const Group kWiFi{"GetWiFiStatus",
                  4,
                  [](int* v) { return GetWiFiStatus(&v[0], &v[1], &v[2], &v[3]); },
                  &kSetWiFiControl,
                  [](const int* v)
                  { return Result(SetWiFiControl(v[0], v[1], v[2], v[3]), kSetWiFiControl); },
                  [](int* v) { v[2] = v[3] = 1; }};
const Group kSIMCard{
    "GetSIMCardStatus", 1, [](int* v) { return GetSIMCardStatus(v); }, &kSetSIMCardSelect,
    [](const int* v) { return Result(SetSIMCardSelect(v[0]), kSetSIMCardSelect); }};
const Group kBluetooth{"GetBTStatus", 1, [](int* v) { return GetBTStatus(v); }, &kSetBTControl,
                       [](const int* v) { return Result(SetBTControl(v[0]), kSetBTControl); }};
const Group kGPS{"GetGPSStatus", 1, [](int* v) { return GetGPSStatus(v); }, &kSetGPSControl,
                 [](const int* v) { return Result(SetGPSControl(v[0]), kSetGPSControl); }};

// For a change, fixForChange first rewrites the values in place (WiFi sets its last two to 1), so
// the caller's array then shows what was sent. A put-back sends the array untouched. A group
// without a Set has a null write, so only settable groups may come here.
Sent Send(const Group& group, int* values, Purpose purpose)
{
    if (purpose == Purpose::Change && group.fixForChange)
        group.fixForChange(values);
    return group.write(values);
}

namespace
{
// Lower case, blanks trimmed and each run of blanks made one, so that a typed text matches.
std::string Normal(const std::string& text)
{
    std::string result;
    for (char c : text)
    {
        // A blank, tab or line end adds at most one space, and none at the start: "  Over
        // Voltage " becomes "over voltage".
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            if (!result.empty() && result.back() != ' ')
                result += ' ';
        }
        else
            result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Since runs were merged, at most one trailing space can be left.
    if (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

std::optional<int> WholeNumber(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    // Takes the whole text as a decimal number with an optional minus sign. "12" gives 12, while
    // "12a", "+1" and out-of-range numbers give nullopt.
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}
} // namespace

const Setting* FindSetting(const std::string& name)
{
    // Setting names are lower case, so "GPO1" finds gpo1. An underscore is not a blank, so "wake
    // on lan" does not find wake_on_lan.
    const std::string wanted = Normal(name);
    const auto& settings = Settings();
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const Setting& setting) { return wanted == setting.name; });
    // The pointer points into the static table, so it stays valid for the whole run.
    return found == settings.end() ? nullptr : &*found;
}

const std::vector<std::string>& Pages()
{
    // Built once, on the first call, with pages in the order they first appear in kSettings.
    static const std::vector<std::string> pages = []
    {
        std::vector<std::string> names;
        for (const Setting& setting : Settings())
            if (std::find(names.begin(), names.end(), setting.page) == names.end())
                names.push_back(setting.page);
        return names;
    }();
    return pages;
}

std::string PageList()
{
    std::string list;
    for (const std::string& page : Pages())
        list += (list.empty() ? "" : ", ") + page;
    return list;
}

std::wstring TextOf(const Setting& setting, int code)
{
    switch (setting.kind)
    {
    case Kind::Table:
        // Negative codes and codes past the table give "Undefined": code 4 does for the four power
        // types.
        if (code < 0 || static_cast<size_t>(code) >= setting.texts.size())
            return L"Undefined";
        return setting.texts[static_cast<size_t>(code)];
    case Kind::Formatted:
        return setting.format(code);
    // Number shows its code as digits (7 gives "7"), and Bios falls through to the same result.
    case Kind::Number:
    case Kind::Bios:
        break;
    }
    return std::to_wstring(code);
}

std::optional<int> ParseValue(const Setting& setting, const std::string& value)
{
    const std::string wanted = Normal(value);
    // A number is always taken as a code, checked against 0 .. Codes() - 1. "1" is Enable, and "2"
    // on an Enable table fails without trying the texts.
    if (const std::optional<int> code = WholeNumber(wanted))
    {
        if (*code >= 0 && *code < setting.Codes())
            return code;
        return std::nullopt;
    }
    // Field texts are searched before list items. After lower-casing, "20 sec" and "20 Sec" both
    // give 0, and a Number setting has no texts, so it takes digits only.
    for (CodeTable table : {setting.texts, setting.items})
        for (size_t i = 0; i < table.size(); ++i)
            if (Normal(Utf8(table[i])) == wanted)
                return static_cast<int>(i);
    return std::nullopt;
}

std::string AllowedValues(const Setting& setting)
{
    // For the wake-up hour, with limit 24, this reads "a whole number from 0 to 23".
    if (setting.kind == Kind::Number)
        return "a whole number from 0 to " + std::to_string(setting.limit - 1);
    std::string list;
    // Each code with its text, e.g. 0 "Low", 1 "High" for the GPO levels.
    for (size_t i = 0; i < setting.texts.size(); ++i)
        list += (i ? ", " : "") + std::to_string(i) + " \"" + Utf8(setting.texts[i]) + "\"";
    return list;
}

std::vector<const Setting*> SettingsOf(const Group& group)
{
    std::vector<const Setting*> settings;
    // Matched by the group's address, in kSettings order, so a setting belongs only to the group
    // object it was built with.
    for (const Setting& setting : Settings())
        if (setting.group == &group)
            settings.push_back(&setting);
    return settings;
}

std::optional<std::wstring> ReadBiosVersion()
{
    char buffer[32] = {};
    if (!Get_BIOS_Version(buffer, sizeof buffer))
        return std::nullopt;
    // The library need not terminate the text: take at most 31 bytes, never past the buffer.
    const int length = static_cast<int>(strnlen(buffer, sizeof buffer - 1));
    // The wide buffer is zeroed and the conversion writes at most 31 characters, so the last one
    // stays zero and ends the string; a failed conversion leaves it empty.
    wchar_t text[sizeof buffer] = {};
    ::MultiByteToWideChar(CP_ACP, 0, buffer, length, text, static_cast<int>(sizeof buffer - 1));
    return std::wstring(text);
}

wchar_t BoardLetter(int code)
{
    // The sum is cut to one byte: code 0 gives 'A', 2 gives 'C', and 191 wraps to 0 because 65 +
    // 191 = 256.
    return static_cast<wchar_t>(static_cast<unsigned char>(65u + static_cast<unsigned>(code)));
}
