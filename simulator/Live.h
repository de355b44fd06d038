// The device's live readings as functions of the time since load: cheap to read, no thread needed.
#pragma once

#include <cstdint>

namespace quorvex_sim
{

// About 12.6 V, drifting slowly within a few hundred millivolts, with a little noise.
int liveSupplyMillivolts(uint64_t ms);

// Board temperature in tenths of a degree Celsius, drifting between about 33 and 51 C.
int liveTemperatureTenths(uint64_t ms);

// Input 0 to 4; each holds its level for seconds and changes now and then.
int liveInputLevel(uint64_t ms, int input);

} // namespace quorvex_sim
