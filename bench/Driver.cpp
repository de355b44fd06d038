// Starts the program and the baseline program from outside, as a user would, and measures start-up,
// the pacing of the device reads, the idle cost and the footprint; then runs the start-up probe and
// the alarm-path harness and prints one table with the goals beside the figures. Given --compare
// (and --compare-alarms) it measures a changed build in turn with the program in the same run and
// prints the two side by side.
//
// Times come from the performance counter. The device simulator stamps its call log with the same
// kind of counter, in microseconds since it was loaded, so spacings between device calls are exact
// to the microsecond; moments relative to the process start are taken by watching the window list
// and the call log every millisecond or so. Under Wine the process's CPU time is counted in clock
// ticks of 10 ms, so beside GetProcessTimes the driver also reads the kernel's nanosecond counters
// through Wine's Z: drive, for the program and for the Wine server it keeps busy.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "bench/Comparison.h"
#include "bench/Report.h"
#include "bench/StartupKeys.h"
#include "support/Child.h"
#include "bench/WineHost.h"
#include "support/Files.h"
#include "support/Statistics.h"

namespace
{
std::wstring FullPath(const std::wstring& path)
{
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

struct Options
{
    int runs = 5;
    int starts = 10;
    int alarmRounds = 5;
    double idleSeconds = 10;
    int serverPid = 0;
    bool warmUp = false;
    std::wstring temp;
    std::wstring program; // another build of the program to measure, instead of ../bin's
    std::wstring alarms;  // another build of the alarm harness
    // A changed build to measure beside the program in the same run: its Quorvex_Utility.exe (with
    // its Quorvex.dll beside it) and its alarm harness.
    std::wstring compare;
    std::wstring compareAlarms;
};

// Every option takes a value. A misspelt option, one without its value or a value that is not a
// number where one is wanted is refused: a run of several minutes must not measure the wrong thing.
bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    const auto number = [](const std::wstring& text, double& value)
    {
        wchar_t* end = nullptr;
        value = std::wcstod(text.c_str(), &end);
        return !text.empty() && *end == L'\0';
    };
    for (int i = 1; i < argc; i += 2)
    {
        const std::wstring name = argv[i];
        if (i + 1 >= argc)
        {
            std::fprintf(stderr, "bench_driver: %ls needs a value\n", name.c_str());
            return false;
        }
        const std::wstring value = argv[i + 1];
        double n = 0;
        const bool isNumber = number(value, n);
        if (name == L"--runs" && isNumber)
            options.runs = std::max(0, int(n));
        else if (name == L"--starts" && isNumber)
            options.starts = std::max(0, int(n));
        else if (name == L"--alarm-rounds" && isNumber)
            options.alarmRounds = std::max(0, int(n));
        else if (name == L"--idle-seconds" && isNumber)
            options.idleSeconds = std::max(1.0, n);
        else if (name == L"--wineserver-pid" && isNumber)
            options.serverPid = int(n);
        else if (name == L"--warm-up" && isNumber)
            options.warmUp = n != 0;
        else if (name == L"--temp")
            options.temp = value;
        else if (name == L"--program")
            options.program = FullPath(value);
        else if (name == L"--alarm-harness")
            options.alarms = FullPath(value);
        else if (name == L"--compare")
            options.compare = FullPath(value);
        else if (name == L"--compare-alarms")
            options.compareAlarms = FullPath(value);
        else
        {
            std::fprintf(stderr,
                         "bench_driver: unknown option or bad value: %ls %ls\n"
                         "options: --runs N --starts N --alarm-rounds N --idle-seconds S "
                         "--wineserver-pid PID --warm-up 0|1 --temp FOLDER --program EXE "
                         "--alarm-harness EXE --compare EXE --compare-alarms EXE\n",
                         name.c_str(), value.c_str());
            return false;
        }
    }
    return true;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    const double benchStart = NowMs();
    const std::wstring here = OwnFolder();
    Results results;
    results.idleSeconds = options.idleSeconds;
    results.compare = options.compare;
    results.compareAlarms = options.compareAlarms;
    Paths& paths = results.paths;
    paths.program = FullPath(here + L"..\\bin\\Quorvex_Utility.exe");
    paths.simulator = FullPath(here + L"..\\bin\\Quorvex.dll");
    paths.baseline = FullPath(here + L"bench_baseline.exe");
    paths.alarms = FullPath(here + L"bench_alarms.exe");
    paths.parts = FullPath(here + L"..\\bin\\bench_parts.exe");
    paths.floor = FullPath(here + L"..\\bin\\bench_floor.exe");
    if (!options.program.empty())
    {
        paths.program = options.program;
        paths.simulator = Folder(options.program) + L"Quorvex.dll";
    }
    if (!options.alarms.empty())
        paths.alarms = options.alarms;
    paths.temp = options.temp.empty() ? TempFolder() + L"quorvex-bench\\" : options.temp;
    if (paths.temp.back() != L'\\')
        paths.temp += L'\\';
    CreateDirectoryW(paths.temp.c_str(), nullptr);
    if (options.warmUp)
    {
        // Only starts the desktop process and fills the caches; measures nothing.
        StartAndClose(paths.baseline, L"Quorvex Bench Baseline", NewScratch(paths, L"warm", 0));
        return 0;
    }
    results.loadBefore = LoadAverage();

    Progress("device calls: timing the \"System 1\" reads in this process");
    std::vector<double>& perCall = results.perCall;
    results.deviceCallsMs = DeviceCallsMs(paths, perCall);
    if (perCall.size() == Schedules().system1.staged.size())
    {
        results.laterCallsMs = results.deviceCallsMs - perCall.front();
        results.earlierCallsMs = results.deviceCallsMs - perCall.back();
    }

    // Start-up: the programs in turn, so that a change in the machine's load hits all alike: the
    // bare baseline, the program, the whole-process floor and a changed build.
    Progress("start-up: %d starts of each program, in turn (one more of each to warm up)",
             options.starts);
    const bool comparing = !options.compare.empty();
    for (int i = 0; options.starts > 0 && i <= options.starts; ++i)
    {
        const Scratch scratch = NewScratch(paths, L"start", i);
        // Each start in turn goes first.
        StartOnly started[4];
        const std::wstring* exes[4] = {&paths.baseline, &paths.program, &paths.floor,
                                       &options.compare};
        const wchar_t* captions[4] = {L"Quorvex Bench Baseline", L"Quorvex Utility",
                                      L"Quorvex Utility", L"Quorvex Utility"};
        const int count = comparing ? 4 : 3;
        for (int k = 0; k < count; ++k)
        {
            const int which = (i + k) % count;
            started[which] = StartAndClose(*exes[which], captions[which], scratch);
        }
        if (i == 0 || !started[0].ok || !started[1].ok || !started[2].ok ||
            (comparing && !started[3].ok))
            continue;
        results.baselineStarts.push_back(started[0].visibleMs);
        results.ourStarts.push_back(started[1].visibleMs);
        results.startRatios.push_back(started[1].visibleMs / started[0].visibleMs);
        results.floorStarts.push_back(started[2].visibleMs);
        results.floorRatios.push_back(started[1].visibleMs / started[2].visibleMs);
        if (comparing)
        {
            results.otherStarts.push_back(started[3].visibleMs);
            results.otherRatios.push_back(started[3].visibleMs / started[0].visibleMs);
        }
    }

    // quorvexctl as a script starts it, against a bare console program: each in turn first.
    Progress("console start-up: %d starts of quorvexctl get, help and a bare console program",
             options.starts);
    const std::wstring quorvexctl = Folder(paths.program) + L"quorvexctl.exe";
    const std::wstring console = here + L"bench_console.exe";
    const Scratch consoleScratch = NewScratch(paths, L"console", 0);
    for (int i = 0; options.starts > 0 && i <= options.starts; ++i)
    {
        const std::wstring* exes[3] = {&console, &quorvexctl, &quorvexctl};
        const wchar_t* arguments[3] = {L"", L"get gps", L"help"};
        double ms[3] = {NAN, NAN, NAN};
        for (int k = 0; k < 3; ++k)
        {
            const int which = (i + k) % 3;
            ChildOptions child;
            child.arguments = arguments[which];
            child.environment = Simulated(consoleScratch.flash, L"");
            child.captureOutput = true;
            const double start = NowMs();
            const CommandOutput output = RunCommand(*exes[which], child, 30000);
            if (output.ended && output.code == 0)
                ms[which] = NowMs() - start;
        }
        if (i == 0 || std::isnan(ms[0]) || std::isnan(ms[1]) || std::isnan(ms[2]))
            continue;
        results.consoleStarts.push_back(ms[0]);
        results.getStarts.push_back(ms[1]);
        results.helpStarts.push_back(ms[2]);
        results.getRatios.push_back(ms[1] / ms[0]);
        results.helpRatios.push_back(ms[2] / ms[0]);
    }

    Progress("runs: %d of the program (start, every page, %.0f s idle on \"System 1\", \"I/O\" and "
             "\"Event\") and of the baseline, in turn",
             options.runs, options.idleSeconds);
    for (int i = 1; i <= options.runs; ++i)
    {
        if (comparing)
        {
            Paths other = paths;
            other.program = options.compare;
            FullRun run = RunProgram(other, 100 + i, options.serverPid, options.idleSeconds);
            if (run.ok)
                results.otherRuns.push_back(run);
            else
                results.problems.push_back(
                    Format("compared build, run %d: %s", i, run.problem.c_str()));
        }
        BaselineRun baselineRun = RunBaseline(paths, i, options.serverPid, options.idleSeconds);
        if (baselineRun.ok)
            results.baselineRuns.push_back(baselineRun);
        else
            results.problems.push_back(Format("baseline run %d failed", i));
        BaselineRun ticking = RunBaseline(paths, 200 + i, options.serverPid, options.idleSeconds,
                                          int(kLivePollInterval));
        if (ticking.ok)
            results.tickingBaselineRuns.push_back(ticking);
        else
            results.problems.push_back(Format("ticking baseline run %d failed", i));
        BaselineRun twoTimers = RunBaseline(paths, 300 + i, options.serverPid, options.idleSeconds,
                                            int(kLivePollInterval), 2);
        if (twoTimers.ok)
            results.twoTimerBaselineRuns.push_back(twoTimers);
        else
            results.problems.push_back(Format("two-timer baseline run %d failed", i));
        FullRun run = RunProgram(paths, i, options.serverPid, options.idleSeconds);
        if (run.ok)
            results.runs.push_back(run);
        else
            results.problems.push_back(Format("program run %d: %s", i, run.problem.c_str()));
    }

    Progress("start-up breakdown: %d runs of the in-process probe", options.runs);
    std::map<std::string, std::vector<double>> partRuns;
    const Scratch partsScratch = NewScratch(paths, L"parts", 0);
    for (int i = 0; i < options.runs; ++i)
        for (const ProbeRun& probe : {kProbeTemplates, kProbeWindow, kProbeSession})
            for (const auto& [key, value] :
                 RunKeyValues(paths.parts, probe.argument, Simulated(partsScratch.flash, L"")))
                partRuns[key].push_back(std::atof(value.c_str()));
    for (const auto& [key, values] : partRuns)
        results.parts[key] = Median(values);

    if (options.alarmRounds > 0)
    {
        Progress("alarm path: %d rounds in the harness, one process each", options.alarmRounds);
        std::vector<AlarmRound> rounds, otherRounds;
        for (int i = 0; i < options.alarmRounds; ++i)
        {
            rounds.push_back(ReadRound(RunKeyValues(paths.alarms, L"")));
            if (!options.compareAlarms.empty())
                otherRounds.push_back(ReadRound(RunKeyValues(options.compareAlarms, L"")));
        }
        results.alarms = CombineAlarmRounds(rounds);
        if (!otherRounds.empty())
            results.otherAlarms = CombineAlarmRounds(otherRounds);
    }
    results.loadAfter = LoadAverage();

    PrintReport(results);
    PrintComparison(results);

    std::printf("\nDevice calls (median of 200 each, in the driver's process):");
    for (size_t i = 0; i < perCall.size(); ++i)
        std::printf(" %s %.3f ms%s", Schedules().system1.staged[i].c_str(), perCall[i],
                    i + 1 < perCall.size() ? "," : "\n");
    if (perCall.empty())
        std::printf(" not measured\n");
    for (const std::string& problem : results.problems)
        std::printf("Problem: %s\n", problem.c_str());
    std::printf("Benchmark took %.0f s.\n", (NowMs() - benchStart) / 1000.0);
    std::fflush(stdout);
    return results.problems.empty() ? 0 : 1;
}
