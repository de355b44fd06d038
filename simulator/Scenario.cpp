/*
 * Turns the semicolon-separated key=value items of a scenario text into a Scenario. parseScenario
 * splits the text and skips empty items; apply checks one item's value and stores it, or returns a
 * message that parseScenario turns into one complaint. Names for the fail key are checked against
 * a list built from the same operation macro list as the exported calls.
 */
#include "Scenario.h"

#include "Alarms.h"
#include "Text.h"
#include "device/QuorvexOperations.h"

#include <array>

namespace quorvex_sim
{

namespace
{

using SystemAlarmCallBackProc = AlarmCallback;
// The macro list expands to one stringized name per operation.
constexpr std::string_view operationNames[] = {
#define QUORVEX_NAME(result, name, parameters, arguments) #name,
    QUORVEX_OPERATIONS(QUORVEX_NAME)
#undef QUORVEX_NAME
};

// Every part is trimmed; empty text gives one empty part and two separators in a row give an empty
// part between them, so "a, b;" split at ';' gives "a, b" and "".
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;)
    {
        const size_t at = text.find(separator);
        parts.push_back(trim(text.substr(0, at)));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

bool parseInRange(std::string_view text, int min, int max, int& value, bool allowHex = false)
{
    // value is written only on success, so a rejected item leaves the earlier value or the default
    // in place.
    int parsed = 0;
    if (!parseInt(text, parsed, allowHex) || parsed < min || parsed > max)
        return false;
    value = parsed;
    return true;
}

// Applies one item; returns what is wrong with it, or an empty text.
std::string apply(std::string_view key, std::string_view value, Scenario& scenario)
{
    if (key == "connect")
    {
        if (value != "fail" && value != "ok")
            return "connect takes \"ok\" or \"fail\"";
        // A later connect item overrides an earlier one.
        scenario.connectFails = value == "fail";
    }
    else if (key == "fail")
    {
        // All names are checked before any is inserted, so one bad name rejects the whole item;
        // several fail items add up, and repeated names are kept once by the set.
        const std::vector<std::string_view> names = split(value, ',');
        for (std::string_view name : names)
            if (!isOperationName(name))
                return "fail needs operation names, and \"" + std::string(name) + "\" is none";
        scenario.failing.insert(names.begin(), names.end());
    }
    else if (key == "latency")
    {
        if (!parseInRange(value, 0, 60000, scenario.latencyMs))
            return "latency needs a number of milliseconds (0 to 60000)";
    }
    else if (key == "voltage")
    {
        std::vector<int> script;
        // emplace_back makes the slot parseInRange fills; on a bad part the local script is
        // dropped and the previous voltageScript stays.
        for (std::string_view part : split(value, ','))
            if (!parseInRange(part, 0, 60000, script.emplace_back()))
                return "voltage needs millivolts, e.g. 11800 or 12000,11800,9000";
        scenario.voltageScript = std::move(script);
    }
    else if (key == "temperature")
    {
        int celsius = 0;
        if (!parseInRange(value, -60, 150, celsius))
            return "temperature needs whole degrees Celsius (-60 to 150)";
        scenario.temperatureC = celsius;
    }
    else if (key == "ignition")
    {
        if (value != "on" && value != "off")
            return "ignition takes \"on\" or \"off\"";
        scenario.ignitionOff = value == "off";
    }
    else if (key == "alarm")
    {
        const std::vector<std::string_view> parts = split(value, ':');
        int period = 0;
        int bits = 0;
        // Exactly one colon; hex is accepted for the bits only: "500:0x05" gives period 500 and
        // bits 5.
        if (parts.size() != 2 || !parseInRange(parts[0], 10, 3600000, period) ||
            !parseInRange(parts[1], 1, 0x7fffffff, bits, true))
            return "alarm needs period:bits, a period of 10 to 3600000 ms and non-zero bits, "
                   "e.g. 500:0x05";
        scenario.alarmPeriodMs = period;
        scenario.alarmBits = bits;
    }
    else if (key == "die_after")
    {
        // A count outside 1..1000000 leaves the default 0, which never ends the process.
        if (!parseInRange(value, 1, 1000000, scenario.dieAfterCall))
            return "die_after needs the number of the call after which the process ends (1 to "
                   "1000000)";
    }
    else if (key == "log")
    {
        if (value.empty())
            return "log needs a file path";
        // The path is converted from UTF-8; nothing here checks that it can be opened.
        scenario.logPath = fromUtf8(value);
    }
    else
    {
        return "unknown key \"" + std::string(key) + "\"";
    }
    return {};
}

} // namespace

bool isOperationName(std::string_view name)
{
    for (std::string_view known : operationNames)
        if (name == known)
            return true;
    return false;
}

Scenario parseScenario(std::string_view text, std::vector<std::string>& complaints)
{
    Scenario scenario;
    for (std::string_view item : split(text, ';'))
    {
        // Empty items, such as the one after a trailing semicolon, are skipped without a
        // complaint.
        if (item.empty())
            continue;
        // Only the first '=' splits the item, so a value may itself contain '='.
        const size_t equals = item.find('=');
        const std::string problem =
            equals == std::string_view::npos
                ? std::string("an item needs the form key=value")
                : apply(trim(item.substr(0, equals)), trim(item.substr(equals + 1)), scenario);
        if (!problem.empty())
            complaints.push_back("ignoring scenario item \"" + std::string(item) +
                                 "\": " + problem);
    }
    return scenario;
}

} // namespace quorvex_sim
