// What a script may rely on: quorvexctl's exit codes, each with its name and meaning. "quorvexctl
// help" prints them from here, and docs/command-line.md lists the same.
#pragma once

#include <string>

enum ExitCode
{
    kExitDone = 0,
    kExitDeviceFailed = 1,
    kExitUsage = 2,
    kExitPartlyApplied = 3,
    kExitNoLibrary = 4,
    kExitBusy = 5,
    kExitDiffers = 6,
    kExitTurnedOff = 7,
    kExitInterrupted = 8,
    kExitOutputLost = 9,
};

struct ExitCodeMeaning
{
    ExitCode code;
    const char* name;
    const char* meaning;
};

inline constexpr ExitCodeMeaning kExitCodes[] = {
    {kExitDone, "done", "done (check: the device holds the profile or policy)"},
    {kExitDeviceFailed, "device-failed",
     "the device refused or failed; nothing changed, or everything changed was put back"},
    {kExitUsage, "usage", "a wrong command line or profile; nothing sent"},
    {kExitPartlyApplied, "partly-applied",
     "changes are left on the device that could not be put back: the vehicle needs attention "
     "(each setting's status says which)"},
    {kExitNoLibrary, "no-library", "no usable Quorvex.dll"},
    {kExitBusy, "busy", "the device is in use by the window or another quorvexctl"},
    {kExitDiffers, "differs", "check: the device holds other values than the profile or policy"},
    {kExitTurnedOff, "turned-off",
     "changes are turned off by the administrator's policy (set, defaults, save and apply "
     "refuse; Group Policy ReadOnly): nothing sent"},
    {kExitInterrupted, "interrupted",
     "interrupted (Ctrl+C, Ctrl+Break, the console closed, logoff, shutdown): nothing more sent, "
     "and what the command changed put back"},
    {kExitOutputLost, "output-lost",
     "the results could not be written (standard output or the file)"},
};

// "Exit codes:" and one entry per code, wrapped for an 80-column console.
std::string ExitCodesHelp();
