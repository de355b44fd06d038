// The measures of one running program, from outside: its CPU time and that of the Wine server
// beside it, and its memory.
#pragma once

#include <windows.h>

#include <cmath>
#include <set>
#include <string>

#include "bench/WineHost.h"
#include "support/Child.h"

constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kStepTimeoutMs = 10000;

// A started program, in its own folder with the simulator's environment for this run.
class Process : public Child
{
public:
    Process(const std::wstring& exe, const std::wstring& flash, const std::wstring& scenario,
            const std::wstring& arguments = L"");

    double StartMs() const { return m_startMs; }
    // The Linux process that runs it, found by its command line among those new since the start.
    int UnixPid();
    // Asks the main window to close, as its close box does, and waits for the end.
    bool Close(HWND window);

private:
    // The Linux processes before the start, then the moment of the start, in this order.
    struct Before
    {
        std::set<int> unixPids;
        double startMs;
    };
    static Before Look(const std::wstring& exe);
    Process(const std::wstring& exe, const std::wstring& flash, const std::wstring& scenario,
            const std::wstring& arguments, Before before);

    std::wstring m_exe;
    std::set<int> m_unixPidsBefore;
    double m_startMs;
    int m_unixPid = 0;
};

struct CpuSample
{
    double wallMs = 0;
    double processMs = -1; // GetProcessTimes, kernel + user
    double unixMs = -1;    // the Linux threads' own counters
    double mainMs = -1;    // the same, of the main thread alone: the user-interface thread
    double serverMs = -1;  // the Wine server's
};

struct IdleCost
{
    double processPercent = NAN; // GetProcessTimes
    double unixPercent = NAN;
    double mainPercent = NAN;
    double serverPercent = NAN;
};

struct Footprint
{
    double peakWorkingSet = NAN; // GetProcessMemoryInfo
    double workingSet = NAN;
    double pagefileUsage = NAN;
    double privateUsage = NAN;
    double committedPrivate = NAN; // private committed regions, as Windows counts private bytes
    ResidentSplit resident;
};

CpuSample SampleCpu(Process& process, int serverPid);
IdleCost MeasureIdle(Process& process, int serverPid, double seconds);
Footprint MeasureFootprint(Process& process);
