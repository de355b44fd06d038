// quorvexctl's settings: their command-line names, the window page they belong to, the device
// operation that reads and writes them, and how their codes turn into the window's texts and
// back. The texts themselves are the pages' own tables (device/SettingTexts.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/SettingTexts.h"

// One Get operation and, for a settable group, the Set that writes the same values together.
struct Operation
{
    const char* getName;
    const char* setName; // nullptr: read only
    int count;           // values, in the catalogue's order (not always the device's)
    int (*get)(int* values);
    // The name of the device operation that failed, or nullptr on success.
    const char* (*set)(const int* values);
};

enum class Kind
{
    Table,     // a code from a table of texts
    Number,    // a whole number shown as it is (the wake-up time)
    Formatted, // a read-only value with a text of its own (MCU version, input voltage)
    Bios,      // the BIOS version text, read on its own
};

struct Setting
{
    const char* name;  // on the command line and in profiles
    const char* page;  // "system1", "system2", "io", "module": the GROUP of get
    const char* label; // what the window calls it
    Kind kind;
    const Operation* operation;
    int slot;
    CodeTable texts; // Table: the field's texts
    CodeTable items; // Table: other spellings accepted (the choice list's items), may be empty
    int limit;       // Number: 0 .. limit - 1
    std::wstring (*format)(int);

    bool Writable() const { return operation && operation->set; }
};

// Every setting, page by page, in the window's order.
const std::vector<Setting>& Settings();
const Setting* FindSetting(const std::string& name);
// The page names, in order.
const std::vector<std::string>& Pages();

// The text the window shows for a code read from the device ("Undefined" outside the table).
std::wstring TextOf(const Setting& setting, int code);
// A value given by its text (case and runs of blanks do not matter) or by its code; nullopt if
// it is neither. Only for writable settings.
std::optional<int> ParseValue(const Setting& setting, const std::string& value);
// The values a setting accepts, for messages: 0 "Disable", 1 "Enable"
std::string AllowedValues(const Setting& setting);

std::string Utf8(const std::wstring& text);
