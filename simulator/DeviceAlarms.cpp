// The device's alarms: a limit of voltage or temperature crossed, or the scenario's own, handed
// to the alarm thread each time it wakes.
#include "Device.h"

#include "Live.h"

#include <algorithm>

namespace quorvex_sim
{

namespace
{
// Limits of a 12 V system. An alarm is raised once when its value goes beyond the limit and again
// only after the value has come back inside by the margin, so noise at the limit does not flood.
constexpr int overVoltageMv = 16000;
constexpr int lowerVoltageMv = 9000;
constexpr int voltageMarginMv = 200;
constexpr int overTemperatureTenths = 700;
constexpr int lowerTemperatureTenths = -200;
constexpr int temperatureMarginTenths = 20;
constexpr uint64_t limitCheckMs = 200;

enum AlarmBit
{
    overVoltage = 0x01,
    lowerVoltage = 0x02,
    overTemperature = 0x04,
    lowerTemperature = 0x08,
};

// Bits of limits newly crossed since the last check.
int crossedLimits(Device& d, uint64_t ms)
{
    const int mv = currentMillivolts(d, ms);
    const int tenths = currentTemperatureTenths(d, ms);
    int holding = 0;
    auto judge = [&](int bit, bool beyond, bool backInside)
    {
        if (beyond || ((d.raisedLimitAlarms & bit) && !backInside))
            holding |= bit;
    };
    judge(overVoltage, mv > overVoltageMv, mv <= overVoltageMv - voltageMarginMv);
    judge(lowerVoltage, mv < lowerVoltageMv, mv >= lowerVoltageMv + voltageMarginMv);
    judge(overTemperature, tenths > overTemperatureTenths,
          tenths <= overTemperatureTenths - temperatureMarginTenths);
    judge(lowerTemperature, tenths < lowerTemperatureTenths,
          tenths >= lowerTemperatureTenths + temperatureMarginTenths);
    const int fresh = holding & ~d.raisedLimitAlarms;
    d.raisedLimitAlarms = holding;
    return fresh;
}

AlarmStep pollAlarms(unsigned run)
{
    Device& d = *device_;
    std::lock_guard lock(d.mutex);
    if (run != d.alarmRun || !d.alarmStop)
        return {true, nullptr, 0, 0};

    const uint64_t now = d.clock.milliseconds();
    int bits = 0;
    if (now >= d.nextLimitCheckMs)
    {
        bits |= crossedLimits(d, now);
        d.nextLimitCheckMs = now + limitCheckMs;
    }
    uint64_t next = d.nextLimitCheckMs;
    if (d.scenario.alarmPeriodMs > 0)
    {
        const uint64_t period = static_cast<uint64_t>(d.scenario.alarmPeriodMs);
        if (now >= d.nextScriptedAlarmMs)
        {
            bits |= d.scenario.alarmBits;
            d.nextScriptedAlarmMs += period;
            if (d.nextScriptedAlarmMs <= now) // fell behind, e.g. a callback that blocked
                d.nextScriptedAlarmMs = now + period;
        }
        next = std::min(next, d.nextScriptedAlarmMs);
    }
    if (bits != 0)
        logLine(d, d.clock.microseconds(), "AlarmCallback(" + std::to_string(bits) + ")");
    return {false, d.callback, bits, static_cast<DWORD>(next - now)};
}

} // namespace

int currentMillivolts(const Device& d, uint64_t ms)
{
    const std::vector<int>& script = d.scenario.voltageScript;
    if (script.empty())
        return liveSupplyMillivolts(ms);
    // The value the last read returned, or the first one before any read.
    const size_t last = d.voltageReads == 0 ? 0 : d.voltageReads - 1;
    return script[std::min(last, script.size() - 1)];
}

int currentTemperatureTenths(const Device& d, uint64_t ms)
{
    return d.scenario.temperatureC ? *d.scenario.temperatureC * 10 : liveTemperatureTenths(ms);
}

void updateAlarmThread(Device& d)
{
    const bool wanted = d.connected && d.callback != nullptr;
    if (wanted && !d.alarmStop)
    {
        ++d.alarmRun;
        const uint64_t now = d.clock.milliseconds();
        d.raisedLimitAlarms = 0;
        d.nextLimitCheckMs = now;
        d.nextScriptedAlarmMs = now + static_cast<uint64_t>(d.scenario.alarmPeriodMs);
        d.alarmStop = startAlarmThread(pollAlarms, d.alarmRun);
    }
    else if (!wanted && d.alarmStop)
    {
        stopAlarmThread(d.alarmStop);
        d.alarmStop = nullptr;
        ++d.alarmRun;
    }
}

} // namespace quorvex_sim
