// Where a command's results and messages go, where a profile given as "-" comes from, and how it
// waits and learns that the user asked it to stop: the real console, or a test's.
#pragma once

#include <windows.h>

#include <functional>
#include <istream>
#include <ostream>
#include <string>

struct Console
{
    std::ostream& out; // results
    std::ostream& err; // messages
    std::istream& in;  // a profile given as "-", as bytes
    // Makes the device library callable: nothing, or what is wrong and what to do.
    std::function<std::wstring()> loadLibrary;
    // Waits up to nMilliseconds (INFINITE: without end); true when the user asked to stop.
    std::function<bool(DWORD nMilliseconds)> wait;
    // Signalled when the command is asked to stop (Ctrl+C, closing the console, logoff, shutdown);
    // nullptr: never.
    HANDLE hStop;
};

// A wait that ends early when hStop is signalled (a console's Ctrl+C, a service's stop).
inline std::function<bool(DWORD nMilliseconds)> WaitOn(HANDLE hStop)
{
    return [hStop](DWORD nMilliseconds)
    { return ::WaitForSingleObject(hStop, nMilliseconds) == WAIT_OBJECT_0; };
}
