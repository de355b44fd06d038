// The MCU's settings: the working copy and the flash copy have this shape.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvex_sim
{

struct Settings
{
    int startupShutdown;
    int delayOffTime;
    int delayOnTime;
    int powerOffDelay;
    int powerOnDelay;
    int rtcWakeUp;
    int alarmHour;
    int alarmMinute;
    int alarmSecond;
    int gpo1;
    int gpo2;
    int gpo3;
    int gpo4;
    int wakeOnLan;
    int programLed;
    int external12V;
    int wwan;
    int wwanWakeup;
    int wifiCn4;
    int wifiCn7;
    int wifiThird;
    int wifiFourth;
    int simCard;
    int bluetooth;
    int gps;

    bool operator==(const Settings&) const = default;
};

// The flash file speaks quorvexctl's profile: a setting's name, and its value as the window's text
// (any case, runs of blanks as one) or as its code. Numbers have no texts.
struct SettingField
{
    const char* key;
    int Settings::*member;
    int min;
    int max;
    int factory;
    std::initializer_list<const char*> texts; // of codes min..max, or empty
};

extern const std::array<SettingField, 25> settingFields;

Settings factorySettings();
const SettingField* findField(std::string_view key);
// The code a text or a number stands for; false when it is neither, or out of range.
bool parseValue(const SettingField& field, std::string_view text, int& value);
// The text of a code, or the number.
std::string valueText(const SettingField& field, int value);

struct Assignment
{
    int Settings::*member;
    int value;
};

// All or nothing, as the MCU refuses a whole command when one of its values is out of range.
bool assign(Settings& settings, std::initializer_list<Assignment> values);

} // namespace quorvex_sim
