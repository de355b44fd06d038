// The device's settings as the window and quorvexctl both know them: each setting's name, its
// group (one Get and the Set that writes the group's values together, with the device's argument
// order), its code table and the rules of sending. The pages show rows of these settings;
// quorvexctl reads and writes them by name.
#pragma once

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/SettingTexts.h"
#include "device/Text.h"

// A Set of the device and what the window's status line calls it: "<action> Success." or
// "<action> Failed!!!".
struct SetCall
{
    const char* name;
    LPCWSTR action;

    std::wstring Succeeded() const { return action + std::wstring(L" Success."); }
    std::wstring Failed() const { return action + std::wstring(L" Failed!!!"); }
};

// What a group's Set did: the call that failed (nullptr when every call succeeded), and the call
// that set the device clock on the way, which is not undone (nullptr when none did).
struct Sent
{
    const SetCall* failed = nullptr;
    const SetCall* clockSetBy = nullptr;
};

// One Get of the device and, for a settable group, the Set that writes the same values together.
// Values are in the model's order, which is not always the device's.
struct Group
{
    const char* getName;
    int count;
    int (*read)(int* values);
    const SetCall* set; // nullptr: read only
    // Sends the values as given.
    Sent (*write)(const int* values);
    // What a change sends in place of the chosen values (nullptr: they go as chosen).
    void (*fixForChange)(int* values) = nullptr;
};

enum class Purpose
{
    Change,  // the user's values, with the group's own rules
    PutBack, // values read before a change, sent back exactly as read
};

// Sends a settable group's values for the purpose; values holds what was sent on return.
Sent Send(const Group& group, int* values, Purpose purpose);

// The device's calls that take no values, and what the window calls them. Factory defaults
// change every settable group at once.
struct DeviceAction
{
    SetCall call;
    int (*send)();
    bool bChangesEverySetting;
};
extern const DeviceAction kLoadDefault;
extern const DeviceAction kFlashUpdate;

extern const Group kMCUVersion;
extern const Group kIgnition;
extern const Group kSupplyVoltage;
extern const Group kPowerType;
extern const Group kStartupShutdown;
extern const Group kDelayTime;
extern const Group kRTCWakeUp;
extern const Group kWakeUpTime;
extern const Group kGPO;
extern const Group kGPI;
extern const Group kWakeOnLan;
extern const Group kProgramLED;
extern const Group kExternal12V;
extern const Group kWWAN;
// Only CN4 and CN7 (the first two values) are settings; a change sends the other two as 1 and 1.
extern const Group kWiFi;
extern const Group kSIMCard;
extern const Group kBluetooth;
extern const Group kGPS;

enum class Kind
{
    Table,     // a code from a table of texts
    Number,    // a whole number shown as it is (the wake-up time)
    Formatted, // a read-only value with a text of its own (MCU version, input voltage)
    Bios,      // the BIOS version text, read on its own
};

struct Setting
{
    const char* name;  // on the command line, in profiles and in the simulator's flash file
    const char* page;  // "system1", "system2", "io", "module"
    const char* label; // what the window calls it
    Kind kind;
    const Group* group; // nullptr for the BIOS version
    int slot;           // its place among the group's values
    CodeTable texts;    // Table: the field's texts
    CodeTable items;    // Table: the choice list's items where they differ from the texts
    int limit;          // Number: 0 .. limit - 1
    std::wstring (*format)(int);

    bool Writable() const { return group && group->set; }
    // What the window's choice list holds: item i sends code i.
    CodeTable ChoiceItems() const { return items.empty() ? texts : items; }
    // How many codes a writable setting takes: 0 .. Codes() - 1.
    int Codes() const { return kind == Kind::Number ? limit : static_cast<int>(texts.size()); }
};

constexpr Setting TableSetting(const char* name, const char* page, const char* label,
                               const Group& group, int slot, CodeTable texts, CodeTable items = {})
{
    return {name, page, label, Kind::Table, &group, slot, texts, items, 0, nullptr};
}

constexpr Setting NumberSetting(const char* name, const char* label, int slot, int limit)
{
    return {name, "system2", label, Kind::Number, &kWakeUpTime, slot, {}, {}, limit, nullptr};
}

constexpr Setting FormattedSetting(const char* name, const char* label, const Group& group,
                                   std::wstring (*format)(int))
{
    return {name, "system1", label, Kind::Formatted, &group, 0, {}, {}, 0, format};
}

// Every setting, page by page, in the window's order.
inline constexpr Setting kSettings[] = {
    Setting{"bios_version", "system1", "BIOS Version", Kind::Bios, nullptr, 0, {}, {}, 0, nullptr},
    FormattedSetting("mcu_version", "MCU Version", kMCUVersion, MCUVersionText),
    TableSetting("ignition", "system1", "Ignition", kIgnition, 0, kIgnitionTexts),
    FormattedSetting("input_voltage", "Input Voltage", kSupplyVoltage, SupplyVoltageText),
    TableSetting("power_type", "system1", "Power Type", kPowerType, 0, kPowerTypeTexts),
    TableSetting("voltage_level", "system1", "Low Battery Voltage Protection: Voltage Level",
                 kStartupShutdown, 0, kVoltageLevelTexts),

    TableSetting("power_off_delay", "system2", "Power Off Delay", kDelayTime, 0, kEnableTexts),
    TableSetting("delay_off_time", "system2", "Delay Off Time", kDelayTime, 1, kDelayOffTimeTexts,
                 kDelayOffTimeItems),
    TableSetting("power_on_delay", "system2", "Power On Delay", kDelayTime, 2, kEnableTexts),
    TableSetting("delay_on_time", "system2", "Delay On Time", kDelayTime, 3, kDelayOnTimeTexts,
                 kDelayOnTimeItems),
    TableSetting("rtc_wakeup", "system2", "RTC Wake Up", kRTCWakeUp, 0, kEnableTexts),
    NumberSetting("wakeup_hour", "RTC Wake Up Timer: Hour", 0, 24),
    NumberSetting("wakeup_minute", "RTC Wake Up Timer: Min", 1, 60),
    NumberSetting("wakeup_second", "RTC Wake Up Timer: Sec", 2, 60),

    TableSetting("gpo1", "io", "GPO1", kGPO, 0, kLevelTexts),
    TableSetting("gpo2", "io", "GPO2", kGPO, 1, kLevelTexts),
    TableSetting("gpo3", "io", "GPO3", kGPO, 2, kLevelTexts),
    TableSetting("gpo4", "io", "GPO4", kGPO, 3, kLevelTexts),
    TableSetting("gpi1", "io", "GPI1", kGPI, 0, kLevelTexts),
    TableSetting("gpi2", "io", "GPI2", kGPI, 1, kLevelTexts),
    TableSetting("gpi3", "io", "GPI3", kGPI, 2, kLevelTexts),
    TableSetting("gpi4", "io", "GPI4", kGPI, 3, kLevelTexts),
    TableSetting("gpi5", "io", "GPI5", kGPI, 4, kLevelTexts),
    TableSetting("wake_on_lan", "io", "Wake On Lan", kWakeOnLan, 0, kEnableTexts),
    TableSetting("program_led", "io", "Programmable LED1", kProgramLED, 0, kLEDTexts),
    TableSetting("external_12v", "io", "External 12V", kExternal12V, 0, kEnableTexts),

    TableSetting("wwan", "module", "WWAN 1 (CN18)", kWWAN, 0, kEnableTexts),
    TableSetting("wwan_wakeup", "module", "WWAN Wakeup 1", kWWAN, 1, kEnableTexts),
    TableSetting("wifi_cn4", "module", "WiFi (CN4)", kWiFi, 0, kEnableTexts),
    TableSetting("wifi_cn7", "module", "WiFi (CN7)", kWiFi, 1, kEnableTexts),
    TableSetting("sim_card", "module", "SIM Card", kSIMCard, 0, kSIMCardTexts),
    TableSetting("bluetooth", "module", "Bluetooth", kBluetooth, 0, kEnableTexts),
    TableSetting("gps", "module", "GPS", kGPS, 0, kEnableTexts),
};

inline std::span<const Setting> Settings()
{
    return kSettings;
}
const Setting* FindSetting(const std::string& name);
// A setting the code names: a name no setting has does not compile.
consteval const Setting& SettingNamed(std::string_view name)
{
    const Setting* found =
        std::find_if(std::begin(kSettings), std::end(kSettings),
                     [&](const Setting& setting) { return name == setting.name; });
    if (found == std::end(kSettings))
        throw "no setting has this name";
    return *found;
}
// The settings of a group, in the model's order.
std::vector<const Setting*> SettingsOf(const Group& group);
// The page names, in order, and as a list for messages: "system1, system2, io, module".
const std::vector<std::string>& Pages();
std::string PageList();

// The text the window shows for a value read from the device ("Undefined" outside the table).
std::wstring TextOf(const Setting& setting, int code);
// A value given by its text (case and runs of blanks do not matter) or by its code; nullopt if
// it is neither. Only for writable settings.
std::optional<int> ParseValue(const Setting& setting, const std::string& value);
// The values a setting accepts, for messages: 0 "Disable", 1 "Enable"
std::string AllowedValues(const Setting& setting);

// The BIOS version as the library reports it, or nullopt when it cannot.
std::optional<std::wstring> ReadBiosVersion();
// The board (GetHWVersion) is a letter counted from A, taken as one byte.
wchar_t BoardLetter(int code);
