// What the simulator takes from the process it lives in: environment, stderr and time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex_sim
{

// Empty when the variable is unset.
std::wstring environmentVariable(const wchar_t* name);

// One line on the process's standard error, prefixed with the simulator's name.
void report(std::string_view message);

// Time since construction; the library builds one when it is loaded.
class Stopwatch
{
public:
    Stopwatch();
    uint64_t microseconds() const;
    uint64_t milliseconds() const { return microseconds() / 1000; }

private:
    int64_t start_;
    int64_t frequency_;
};

} // namespace quorvex_sim
