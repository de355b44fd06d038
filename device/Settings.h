// The device's settings as the window and quorvexctl both know them: each setting's name, its
// group (one Get and the Set that writes the group's values together, with the device's argument
// order), its code table and the rules of sending. The pages show rows of these settings;
// quorvexctl reads and writes them by name.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "device/SettingTexts.h"

// A Set of the device and what the window's status line calls it: "<action> Success." or
// "<action> Failed!!!".
struct SetCall
{
    const char* name;
    LPCWSTR action;
};

// One Get of the device and, for a settable group, the Set that writes the same values together.
// Values are in the model's order, which is not always the device's.
struct Group
{
    const char* getName;
    int count;
    int (*read)(int* values);
    const SetCall* set; // nullptr: read only
    // Sends the values as given; the call that failed, or nullptr when every call succeeded.
    const SetCall* (*write)(const int* values);
};

// Setting the wake-up time sets the device clock to the PC's time of day first: a wake-up time
// means something only once the device's clock tells the PC's time.
extern const SetCall kSetRTCTimer;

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
// Only CN4 and CN7 (the first two values) are settings.
extern const Group kWiFi;
extern const Group kSIMCard;
extern const Group kBluetooth;
extern const Group kGPS;

// A change sends the values chosen with this rule: the device's two other WiFi values always go
// as 1 and 1. Putting a group back sends what was read, without it.
void FixSentValues(const Group& group, int* values);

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

// Every setting, page by page, in the window's order.
const std::vector<Setting>& Settings();
const Setting* FindSetting(const std::string& name);
// The page names, in order.
const std::vector<std::string>& Pages();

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

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);
