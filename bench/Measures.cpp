/*
 * Starts a program with the simulator's environment and measures it from outside: CPU time over a
 * rest period, and memory counters. The public Process constructor takes a snapshot of the Linux
 * processes running the exe and the start time before the Child base is built, so that UnixPid can
 * later pick the one process that is new since then and cache it. SampleCpu reads every CPU
 * counter at one moment. MeasureIdle takes two such samples a sleep apart and turns their
 * differences into percentages of one core. MeasureFootprint gathers the Windows memory counters,
 * a region walk and the resident split.
 */
#include "bench/Measures.h"

#include <psapi.h>

#include "support/Statistics.h"

namespace
{
// Child gets the extra command-line arguments and an environment built by Simulated from the flash
// and scenario names.
ChildOptions Options(const std::wstring& flash, const std::wstring& scenario,
                     const std::wstring& arguments)
{
    ChildOptions options;
    options.arguments = arguments;
    options.environment = Simulated(flash, scenario);
    return options;
}

// Walks the whole address space region by region, starting at address null, and adds up committed
// private regions. It stops when VirtualQueryEx fails past the last region.
double CommittedPrivateBytes(HANDLE process)
{
    double total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* address = nullptr;
    while (VirtualQueryEx(process, address, &region, sizeof(region)) == sizeof(region))
    {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += double(region.RegionSize);
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        // If BaseAddress + RegionSize wraps to zero or does not move forward, the walk would query
        // the same region forever, so it ends here.
        if (next <= address)
            break;
        address = next;
    }
    return total;
}
} // namespace

// Look(exe) runs as an argument, before the delegated constructor builds the Child base, so the
// pid snapshot and start time come before the launch.
Process::Process(const std::wstring& exe, const std::wstring& flash, const std::wstring& scenario,
                 const std::wstring& arguments)
    : Process(exe, flash, scenario, arguments, Look(exe))
{
}

Process::Before Process::Look(const std::wstring& exe)
{
    Before before{UnixPidsRunning(exe), 0};
    // The clock is read after the pid listing, so the time spent listing does not count towards
    // the measured start.
    before.startMs = NowMs();
    return before;
}

Process::Process(const std::wstring& exe, const std::wstring& flash, const std::wstring& scenario,
                 const std::wstring& arguments, Before before)
    : Child(exe, Options(flash, scenario, arguments)), m_exe(exe),
      m_unixPidsBefore(std::move(before.unixPids)), m_startMs(before.startMs)
{
}

// Zero means not yet looked up. It is set to -1 before the search, so a failed search is cached
// and returns -1 on later calls without searching again. If several new pids match, the last one
// listed wins.
int Process::UnixPid()
{
    if (m_unixPid == 0)
    {
        m_unixPid = -1;
        for (int pid : UnixPidsRunning(m_exe))
            if (!m_unixPidsBefore.count(pid))
                m_unixPid = pid;
    }
    return m_unixPid;
}

bool Process::Close(HWND window)
{
    // With a null window nothing is posted. It still waits up to kStepTimeoutMs and returns
    // WaitForExit's result.
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    return WaitForExit(kStepTimeoutMs);
}

CpuSample SampleCpu(Process& process, int serverPid)
{
    CpuSample sample;
    FILETIME created, exited, kernel, user;
    // If GetProcessTimes fails, processMs stays -1, which MeasureIdle treats as unreadable.
    if (GetProcessTimes(process.Handle(), &created, &exited, &kernel, &user))
        sample.processMs = FileTimeMs(kernel) + FileTimeMs(user);
    sample.unixMs = UnixCpuMs(process.UnixPid());
    // On Linux the main thread's id equals the process id, so passing the pid twice reads the main
    // thread alone.
    sample.mainMs = UnixThreadCpuMs(process.UnixPid(), process.UnixPid());
    sample.serverMs = UnixCpuMs(serverPid);
    sample.wallMs = NowMs();
    return sample;
}

// Example: samples 5000 ms apart with unixMs going from 120 to 125 give 100 * 5 / 5000 = 0.1 % of
// one core.
IdleCost MeasureIdle(Process& process, int serverPid, double seconds)
{
    const CpuSample before = SampleCpu(process, serverPid);
    Sleep(DWORD(seconds * 1000));
    const CpuSample after = SampleCpu(process, serverPid);
    // Wall time comes from the two samples' own clocks rather than from seconds, so it covers the
    // sleep plus the time taken to read the second sample.
    const double wall = after.wallMs - before.wallMs;
    // A counter that could not be read (-1) gives no figure.
    const auto percent = [wall](double beforeMs, double afterMs)
    { return beforeMs >= 0 && afterMs >= 0 ? 100.0 * (afterMs - beforeMs) / wall : NAN; };
    IdleCost cost;
    cost.processPercent = percent(before.processMs, after.processMs);
    cost.unixPercent = percent(before.unixMs, after.unixMs);
    cost.mainPercent = percent(before.mainMs, after.mainMs);
    cost.serverPercent = percent(before.serverMs, after.serverMs);
    return cost;
}

Footprint MeasureFootprint(Process& process)
{
    Footprint footprint;
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    // The EX structure is passed through the base pointer type with its full size, which is what
    // lets PrivateUsage be filled. If the call fails, all four fields stay NAN.
    if (GetProcessMemoryInfo(process.Handle(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof(counters)))
    {
        footprint.peakWorkingSet = double(counters.PeakWorkingSetSize);
        footprint.workingSet = double(counters.WorkingSetSize);
        footprint.pagefileUsage = double(counters.PagefileUsage);
        footprint.privateUsage = double(counters.PrivateUsage);
    }
    // These two figures are gathered even when GetProcessMemoryInfo fails.
    footprint.committedPrivate = CommittedPrivateBytes(process.Handle());
    footprint.resident = ResidentByKind(process.UnixPid(), process.Handle());
    return footprint;
}
