// How the simulated device should misbehave, from QUORVEX_SIM_SCENARIO (see README.md).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex_sim
{

struct Scenario
{
    bool connectFails = false;
    std::set<std::string, std::less<>> failing; // operation names
    int latencyMs = 0;
    std::vector<int> voltageScript; // millivolts, one per read, the last repeats; empty: live
    std::optional<int> temperatureC;
    bool ignitionOff = false;
    int alarmPeriodMs = 0; // 0: no scripted alarm
    int alarmBits = 0;
    std::wstring logPath;
    int dieAfterCall = 0; // the process ends after this call of the library; 0: never
};

// Bad items are left out, each with one complaint naming the item and what it needs.
Scenario parseScenario(std::string_view text, std::vector<std::string>& complaints);

bool isOperationName(std::string_view name);

} // namespace quorvex_sim
