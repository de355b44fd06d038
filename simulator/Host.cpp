/*
 * Wraps the few Windows calls the simulator takes from its host process: looking up environment
 * variables, writing a prefixed line to standard error, and measuring elapsed time with the
 * performance counter.
 */
#include "Host.h"

#include <windows.h>

namespace quorvex_sim
{

std::wstring environmentVariable(const wchar_t* name)
{
    std::wstring value(256, L'\0');
    for (;;)
    {
        // Zero means unset or empty; a result below the buffer size is the length without the
        // terminator; anything else is the size needed, terminator included, and the loop retries
        // with that size.
        const DWORD length =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0)
            return {};
        if (length < value.size())
        {
            value.resize(length);
            return value;
        }
        value.resize(length); // too small: length is the size needed, NUL included
    }
}

void report(std::string_view message)
{
    const HANDLE stderrHandle = GetStdHandle(STD_ERROR_HANDLE);
    if (stderrHandle == nullptr || stderrHandle == INVALID_HANDLE_VALUE)
        return;
    std::string line = "Quorvex.dll simulator: ";
    line.append(message);
    line += '\n';
    DWORD written = 0;
    // The result is ignored: when standard error is closed or full, the message is lost.
    WriteFile(stderrHandle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

Stopwatch::Stopwatch()
{
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    frequency_ = value.QuadPart;
    QueryPerformanceCounter(&value);
    start_ = value.QuadPart;
}

uint64_t Stopwatch::microseconds() const
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart - start_);
    // With ticks = q·f + r the result is q·1000000 + r·1000000/f, and r < f keeps the second
    // product small.
    const uint64_t frequency = static_cast<uint64_t>(frequency_);
    // Split so that long runs do not overflow ticks * 1000000.
    return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

} // namespace quorvex_sim
