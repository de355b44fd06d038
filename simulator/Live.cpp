/*
 * Computes the device's live readings from elapsed milliseconds alone: slow sine waves of
 * different periods plus hashed noise, so the same millisecond always gives the same value.
 */
#include "Live.h"

#include <cmath>

namespace quorvex_sim
{

namespace
{

constexpr double twoPi = 6.283185307179586;

uint64_t mix(uint64_t x)
{
    // A fixed bit-mixing function: equal inputs give equal outputs, and neighbouring inputs give
    // unrelated ones.
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Between -1 and 1, fixed for each slot, so two reads close together agree.
double noise(uint64_t slot, uint64_t stream)
{
    // The remainder runs from 0 to 2000, which scales to -1.000 to 1.000 in steps of 0.001.
    return static_cast<double>(mix(slot * 31 + stream) % 2001) / 1000.0 - 1.0;
}

double wave(uint64_t ms, double periodMs)
{
    return std::sin(twoPi * static_cast<double>(ms) / periodMs);
}

} // namespace

int liveSupplyMillivolts(uint64_t ms)
{
    // The noise slot changes every 250 ms, so reads within one quarter second share it; the sum
    // stays within 12600 ± 220 mV.
    const double mv =
        12600.0 + 150.0 * wave(ms, 173000.0) + 50.0 * wave(ms, 41000.0) + 20.0 * noise(ms / 250, 1);
    return static_cast<int>(std::lround(mv));
}

int liveTemperatureTenths(uint64_t ms)
{
    const double tenths =
        420.0 + 60.0 * wave(ms, 600000.0) + 20.0 * wave(ms, 97000.0) + 5.0 * noise(ms / 1000, 2);
    return static_cast<int>(std::lround(tenths));
}

int liveInputLevel(uint64_t ms, int input)
{
    // Input 0 changes level at most every 3000 ms and input 4 every 9800 ms; each input adds its
    // own offset to the hash, so inputs do not flip together.
    const uint64_t slotMs = 3000 + 1700 * static_cast<uint64_t>(input);
    return static_cast<int>(mix(ms / slotMs * 8 + static_cast<uint64_t>(input) + 100) & 1);
}

} // namespace quorvex_sim
