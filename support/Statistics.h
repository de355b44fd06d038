// Small helpers shared by the benchmark programs and the timing tests: a high-resolution clock and
// order statistics.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Milliseconds on the performance counter, which under Wine is one clock for every process.
inline double NowMs()
{
    static const double frequency = []
    {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return double(value.QuadPart);
    }();
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return double(value.QuadPart) * 1000.0 / frequency;
}

// Nearest-rank percentile (p in 0..100); NaN for no values.
inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    size_t rank = size_t(std::ceil(p / 100.0 * double(values.size())));
    rank = std::clamp<size_t>(rank, 1, values.size());
    return values[rank - 1];
}

// The middle value; the mean of the two middle ones for an even count.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}
