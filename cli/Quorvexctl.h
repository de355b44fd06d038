// quorvexctl: the device from a command line, for scripts. Everything but the process entry lives
// here, so that tests run the commands against a fake device and a clock that does not wait.
#pragma once

#include <windows.h>

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

struct Console
{
    std::ostream& out; // results
    std::ostream& err; // messages
    // Makes the device library callable; false when it cannot (the loader has said why).
    std::function<bool()> loadLibrary;
    // Waits up to nMilliseconds (INFINITE: without end); true when the user asked to stop.
    std::function<bool(DWORD nMilliseconds)> wait;
};

enum ExitCode
{
    kExitDone = 0,
    kExitDeviceFailed = 1, // the device refused or failed an operation
    kExitUsage = 2,        // a wrong command line or profile, or no usable device library
};

// args without the program name, as UTF-8.
int RunQuorvexctl(const std::vector<std::string>& args, Console& console);
