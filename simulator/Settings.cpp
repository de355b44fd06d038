#include "Settings.h"

namespace quorvex_sim
{

// Ranges and factory values. The key is the name in the flash file.
// clang-format off
const std::array<SettingField, 25> settingFields = {{
    // key               member                        min max factory
    {"startup_shutdown", &Settings::startupShutdown,   0,  3, 0}, // 11.5 V / 10.5 V
    {"delay_off_time",   &Settings::delayOffTime,      0,  7, 1}, // 1 min
    {"delay_on_time",    &Settings::delayOnTime,       0,  7, 0}, // 10 s
    {"power_off_delay",  &Settings::powerOffDelay,     0,  1, 1}, // enabled
    {"power_on_delay",   &Settings::powerOnDelay,      0,  1, 0}, // disabled
    {"rtc_wakeup",       &Settings::rtcWakeUp,         0,  1, 0}, // disabled
    {"alarm_hour",       &Settings::alarmHour,         0, 23, 0}, // wake-up at 00:00:00
    {"alarm_minute",     &Settings::alarmMinute,       0, 59, 0},
    {"alarm_second",     &Settings::alarmSecond,       0, 59, 0},
    {"gpo1",             &Settings::gpo1,              0,  1, 0}, // low
    {"gpo2",             &Settings::gpo2,              0,  1, 0}, // low
    {"gpo3",             &Settings::gpo3,              0,  1, 0}, // low
    {"gpo4",             &Settings::gpo4,              0,  1, 0}, // low
    {"wake_on_lan",      &Settings::wakeOnLan,         0,  1, 0}, // disabled
    {"program_led",      &Settings::programLed,        0,  1, 1}, // LED on
    {"external_12v",     &Settings::external12V,       0,  1, 1}, // enabled
    {"wwan",             &Settings::wwan,              0,  1, 1}, // enabled
    {"wwan_wakeup",      &Settings::wwanWakeup,        0,  1, 0}, // disabled
    {"wifi_cn4",         &Settings::wifiCn4,           0,  1, 1}, // enabled
    {"wifi_cn7",         &Settings::wifiCn7,           0,  1, 1}, // enabled
    {"wifi_third",       &Settings::wifiThird,         0,  1, 1}, // enabled
    {"wifi_fourth",      &Settings::wifiFourth,        0,  1, 1}, // enabled
    {"sim_card",         &Settings::simCard,           0,  1, 0}, // SIM card 1
    {"bluetooth",        &Settings::bluetooth,         0,  1, 1}, // enabled
    {"gps",              &Settings::gps,               0,  1, 1}, // enabled
}};
// clang-format on

Settings factorySettings()
{
    Settings settings{};
    for (const SettingField& field : settingFields)
        settings.*field.member = field.factory;
    return settings;
}

const SettingField* findField(std::string_view key)
{
    for (const SettingField& field : settingFields)
        if (key == field.key)
            return &field;
    return nullptr;
}

static const SettingField* findField(int Settings::*member)
{
    for (const SettingField& field : settingFields)
        if (field.member == member)
            return &field;
    return nullptr;
}

bool assign(Settings& settings, std::initializer_list<Assignment> values)
{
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
