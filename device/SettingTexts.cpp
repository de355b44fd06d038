/*
 * Builds the display texts for device values that no code table covers, each through swprintf into
 * a fixed wide buffer that is then copied into the returned string.
 */
#include "device/SettingTexts.h"

#include <cwchar>
#include <iterator>

std::wstring MCUVersionText(int revision)
{
    wchar_t text[32];
    swprintf(text, std::size(text), L"QX417R%02d", revision);
    return text;
}

std::wstring SupplyVoltageText(int millivolts)
{
    wchar_t text[32];
    // Millivolts become volts with one decimal: 12300 gives "12.3 V", and 9000 gives " 9.0 V"
    // because the field is two wide.
    swprintf(text, std::size(text), L"%2.1f V", millivolts / 1000.0);
    return text;
}

std::wstring EventLogLine(const SYSTEMTIME& time, LPCWSTR text)
{
    wchar_t line[96];
    swprintf(line, std::size(line), L"%04d/%02d/%02d %02d:%02d:%02d:%03d ==> %ls", time.wYear,
             time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds,
             text);
    return line;
}
