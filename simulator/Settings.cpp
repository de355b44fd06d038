/*
 * Holds the table that ties each settings key to its Settings member, allowed range, factory value
 * and display texts, and the helpers built on it. The flash code uses findField, parseValue and
 * valueText to move between text and codes, while factorySettings and assign write members through
 * the table's member pointers. A code's text is found by its offset from the field's min, so texts
 * must be listed in code order. assign checks every value before it stores any.
 */
#include "Settings.h"

#include "Text.h"

namespace quorvex_sim
{

namespace
{
// Shared text lists for the many on/off and low/high fields: code 0 is the first text, code 1 the
// second.
constexpr std::initializer_list<const char*> enable = {"Disable", "Enable"};
constexpr std::initializer_list<const char*> level = {"Low", "High"};
} // namespace

// Ranges, factory values and texts.
// clang-format off
const std::array<SettingField, 25> settingFields = {{
    // key               member                        min max factory
    {"voltage_level",    &Settings::startupShutdown,   0,  3, 0, {"11.5V / 10.5V 23.0V / 21.0V",
                                                                  "12.0V / 11.0V 24.0V / 22.0V",
                                                                  "12.5V / 11.0V 25.0V / 22.0V",
                                                                  "12.5V / 11.5V 25.0V / 23.0V"}},
    {"power_off_delay",  &Settings::powerOffDelay,     0,  1, 1, enable},
    {"delay_off_time",   &Settings::delayOffTime,      0,  7, 1, {"20 sec", "1 Min", "5 Mins",
                                                                  "10 Mins", "30 Mins", "1 Hour",
                                                                  "6 Hours", "18 Hours"}},
    {"power_on_delay",   &Settings::powerOnDelay,      0,  1, 0, enable},
    {"delay_on_time",    &Settings::delayOnTime,       0,  7, 0, {"10 sec", "30 sec", "1 Min",
                                                                  "5 Mins", "10 Mins", "15 Mins",
                                                                  "30 Mins", "1 Hour"}},
    {"rtc_wakeup",       &Settings::rtcWakeUp,         0,  1, 0, enable},
    {"wakeup_hour",      &Settings::alarmHour,         0, 23, 0, {}}, // wake-up at 00:00:00
    {"wakeup_minute",    &Settings::alarmMinute,       0, 59, 0, {}},
    {"wakeup_second",    &Settings::alarmSecond,       0, 59, 0, {}},
    {"gpo1",             &Settings::gpo1,              0,  1, 0, level},
    {"gpo2",             &Settings::gpo2,              0,  1, 0, level},
    {"gpo3",             &Settings::gpo3,              0,  1, 0, level},
    {"gpo4",             &Settings::gpo4,              0,  1, 0, level},
    {"wake_on_lan",      &Settings::wakeOnLan,         0,  1, 0, enable},
    {"program_led",      &Settings::programLed,        0,  1, 1, {"LED OFF", "LED ON"}},
    {"external_12v",     &Settings::external12V,       0,  1, 1, enable},
    {"wwan",             &Settings::wwan,              0,  1, 1, enable},
    {"wwan_wakeup",      &Settings::wwanWakeup,        0,  1, 0, enable},
    {"wifi_cn4",         &Settings::wifiCn4,           0,  1, 1, enable},
    {"wifi_cn7",         &Settings::wifiCn7,           0,  1, 1, enable},
    // Only the device knows these two; no profile names them.
    {"wifi_third",       &Settings::wifiThird,         0,  1, 1, enable},
    {"wifi_fourth",      &Settings::wifiFourth,        0,  1, 1, enable},
    {"sim_card",         &Settings::simCard,           0,  1, 0, {"SIM Card 1", "SIM Card 2"}},
    {"bluetooth",        &Settings::bluetooth,         0,  1, 1, enable},
    {"gps",              &Settings::gps,               0,  1, 1, enable},
}};
// clang-format on

Settings factorySettings()
{
    // Value-initialised first, so every member is zero before the table fills in its factory
    // values.
    Settings settings{};
    for (const SettingField& field : settingFields)
        settings.*field.member = field.factory;
    return settings;
}

const SettingField* findField(std::string_view key)
{
    // Exact, case-sensitive comparison; the first matching entry is returned.
    for (const SettingField& field : settingFields)
        if (key == field.key)
            return &field;
    return nullptr;
}

namespace
{
// Lower case with each run of blanks one blank, so that a typed text matches.
std::string normal(std::string_view text)
{
    // Only ASCII letters are lowered and only spaces and tabs count as blanks: "  LED\tON "
    // becomes "led on".
    std::string result;
    for (char c : trim(text))
    {
        const bool blank = c == ' ' || c == '\t';
        if (blank && !result.empty() && result.back() == ' ')
            continue;
        result += blank ? ' ' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return result;
}
} // namespace

bool parseValue(const SettingField& field, std::string_view text, int& value)
{
    // A number is tried first, and texts are compared only when the text is not one; for gpo1, "1"
    // and "High" both give 1.
    if (!parseInt(trim(text), value))
    {
        const std::string wanted = normal(text);
        // The code counts up from min in step with the texts, so the second text of a field with
        // min 0 means 1.
        int code = field.min;
        for (const char* candidate : field.texts)
        {
            if (normal(candidate) == wanted)
            {
                value = code;
                return true;
            }
            ++code;
        }
        // Fields without texts, such as wakeup_hour, accept numbers only.
        return false;
    }
    // On an out-of-range number value has been written anyway; parseFlash stores it only when this
    // returns true.
    return value >= field.min && value <= field.max;
}

std::string valueText(const SettingField& field, int value)
{
    // delay_off_time 2 gives "5 Mins"; wakeup_hour 7 has no texts and gives "7"; a code beyond the
    // texts also falls back to its number.
    if (value >= field.min && static_cast<size_t>(value - field.min) < field.texts.size())
        return field.texts.begin()[value - field.min];
    return std::to_string(value);
}

// A null result, for a member not in the table, makes assign refuse the whole command.
static const SettingField* findField(int Settings::*member)
{
    for (const SettingField& field : settingFields)
        if (field.member == member)
            return &field;
    return nullptr;
}

bool assign(Settings& settings, std::initializer_list<Assignment> values)
{
    // The first pass only checks, and the second writes, so a single bad value leaves settings
    // untouched. When the same member appears twice, the later value is the one kept.
    for (const Assignment& a : values)
    {
        const SettingField* field = findField(a.member);
        if (!field || a.value < field->min || a.value > field->max)
            return false;
    }
    for (const Assignment& a : values)
        settings.*a.member = a.value;
    return true;
}

} // namespace quorvex_sim
