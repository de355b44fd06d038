// quorvexctl: the device from a command line, for scripts. Everything but the process entry lives
// here, so that tests run the commands against a fake device and a clock that does not wait.
#pragma once

#include <windows.h>

#include <functional>
#include <iosfwd>
#include <istream>
#include <string>
#include <vector>

struct Console
{
    std::ostream& out; // results
    std::ostream& err; // messages
    std::istream& in;  // a profile given as "-", as bytes
    // Makes the device library callable; false, with the reason, when it cannot.
    std::function<bool(std::string& error)> loadLibrary;
    // Waits up to nMilliseconds (INFINITE: without end); true when the user asked to stop.
    std::function<bool(DWORD nMilliseconds)> wait;
    // Signalled when the command is asked to stop (Ctrl+C, closing the console, logoff, shutdown);
    // nullptr: never.
    HANDLE hStop;
};

// Ctrl+C, Ctrl+Break, closing the console, logoff and shutdown ask the command to stop: it sends no
// further Set and puts back what it changed.
class Interruption
{
public:
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    HANDLE Stop() const { return m_hStop; }
    // The console control handler. Windows ends the process as soon as it returns from a close,
    // logoff or shutdown, so then it waits, a few seconds at most, until the command is Finished;
    // what the command cannot put back by then, the change record puts back at the next start.
    BOOL OnControl(DWORD type);
    void Finished();

private:
    HANDLE m_hStop;
    HANDLE m_hFinished;
};

// What a script may rely on; "quorvexctl help" and the README list them too.
enum ExitCode
{
    kExitDone = 0,          // done (check: the device holds the profile)
    kExitDeviceFailed = 1,  // the device refused or failed; nothing changed, or all put back
    kExitUsage = 2,         // a wrong command line or profile: nothing sent
    kExitPartlyApplied = 3, // changes are left on the device that were not put back
    kExitNoLibrary = 4,     // no usable Quorvex.dll
    kExitBusy = 5,          // another program uses the device
    kExitDiffers = 6,       // check: the device holds other values than the profile
    kExitTurnedOff = 7,     // changes are turned off by the administrator's policy: nothing sent
    kExitInterrupted = 8,   // interrupted: nothing more sent, and what was changed put back
    kExitOutputLost = 9,    // the results could not be written (standard output or the file)
};

// args without the program name, as UTF-8.
int RunQuorvexctl(const std::vector<std::string>& args, Console& console);
