// The texts the device's codes are shown with, one table each, shared by the window's pages and
// quorvexctl. A table lists the text of code 0, 1, 2, ... in order; a choice list's item index is
// the code it sends.
#pragma once

#include <windows.h>

#include <span>
#include <string>

using CodeTable = std::span<const LPCWSTR>;

inline constexpr LPCWSTR kEnableTexts[] = {L"Disable", L"Enable"};

// System 1
inline constexpr LPCWSTR kIgnitionTexts[] = {L"OFF", L"ON"};
inline constexpr LPCWSTR kPowerTypeTexts[] = {L"9~36V", L"Reserved(9~36V)", L"24V", L"12V"};
// For a 12 V system startup / shutdown, then the same for a 24 V system. The field and the list
// share these texts, so the list index is the option code.
inline constexpr LPCWSTR kVoltageLevelTexts[] = {
    L"11.5V / 10.5V       23.0V / 21.0V",
    L"12.0V / 11.0V       24.0V / 22.0V",
    L"12.5V / 11.0V       25.0V / 22.0V",
    L"12.5V / 11.5V       25.0V / 23.0V",
};

// System 2: the two delays count on different scales.
inline constexpr LPCWSTR kDelayOffTimeTexts[] = {L"20 sec",  L"1 Min",  L"5 Mins",  L"10 Mins",
                                                 L"30 Mins", L"1 Hour", L"6 Hours", L"18 Hours"};
inline constexpr LPCWSTR kDelayOnTimeTexts[] = {L"10 sec",  L"30 sec",  L"1 Min",   L"5 Mins",
                                                L"10 Mins", L"15 Mins", L"30 Mins", L"1 Hour"};
// The lists write "Sec" where the fields write "sec"; otherwise they match the field texts.
inline constexpr LPCWSTR kDelayOffTimeItems[] = {L"20 Sec",  L"1 Min",  L"5 Mins",  L"10 Mins",
                                                 L"30 Mins", L"1 Hour", L"6 Hours", L"18 Hours"};
inline constexpr LPCWSTR kDelayOnTimeItems[] = {L"10 Sec",  L"30 Sec",  L"1 Min",   L"5 Mins",
                                                L"10 Mins", L"15 Mins", L"30 Mins", L"1 Hour"};

// I/O
inline constexpr LPCWSTR kLevelTexts[] = {L"Low", L"High"};
inline constexpr LPCWSTR kLEDTexts[] = {L"LED OFF", L"LED ON"};

// Module
inline constexpr LPCWSTR kSIMCardTexts[] = {L"SIM Card 1", L"SIM Card 2"};

// Event: one line per set bit, in this order; other bits mean nothing.
struct AlarmText
{
    BYTE mask;
    LPCWSTR text;
};
inline constexpr AlarmText kAlarmTexts[] = {
    {0x01, L"Over voltage"},
    {0x02, L"Lower voltage"},
    {0x04, L"Over temperature"},
    {0x08, L"Lower temperature"},
};

// "QX417R05": the firmware revision, at least two digits.
std::wstring MCUVersionText(int revision);
// "12.3 V" from millivolts.
std::wstring SupplyVoltageText(int millivolts);
// "2024/01/05 09:03:07:045 ==> Over temperature"
std::wstring EventLogLine(const SYSTEMTIME& time, LPCWSTR text);
