/*
 * Measures the program and its baseline from outside, and learns what the pages read from inside
 * this process. Schedules() builds each page once, over a fake device with its timers fired by
 * hand, and keeps the reads of each timer tick. RunProgram and RunBaseline start separate
 * processes, watch their windows, and read the simulator's call log as it grows. Spacings then
 * lines that log up against the learned schedules, in the order RunProgram visits the tabs.
 * DeviceCallsMs times the same reads in this process, and CombineAlarmRounds folds per-process
 * alarm rounds into medians, minima and maxima.
 */
#include "bench/Runs.h"

#include <commctrl.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <set>

#include "events/EventPage.h"
#include "pages/IOPage.h"
#include "pages/ModulePage.h"
#include "pages/System1Page.h"
#include "pages/System2Page.h"
#include "platform/Services.h"
#include "res/resource.h"
#include "support/FakeDevice.h"
#include "support/Files.h"
#include "support/Statistics.h"

namespace
{
// The child that SelectTab looks up with GetDlgItem in the program's main window.
constexpr int kTabControlId = 1000;

// Timers that only note what is armed: the benchmark fires them by hand.
class NotedTimers final : public ITimerService
{
public:
    // No real timer starts; arming an ID again replaces its interval, so armed always holds each
    // ID's latest period.
    UINT_PTR Arm(HWND, UINT_PTR nIDEvent, UINT nElapse) override
    {
        armed[nIDEvent] = nElapse;
        return nIDEvent;
    }
    // True only if the ID was armed, and it is then forgotten, which is how Described sees the
    // staged refresh end.
    BOOL Disarm(HWND, UINT_PTR nIDEvent) override { return armed.erase(nIDEvent) > 0; }

    // Timer ID to interval in ms; Described reads it after every tick to choose the next timer and
    // to find the page's interval.
    std::map<UINT_PTR, UINT> armed;
};

// What a page reads and how often, as the page itself does it: created over a fake device, shown,
// and its timers fired one tick at a time, the staged refresh to its end and then two live polls.
Page Described(const char* name, int tab, CRefreshingPage& page, UINT nTemplate)
{
    // The only two timer IDs Described fires; a page that arms others is not driven past its first
    // tick.
    constexpr UINT_PTR kStaged = 1, kLive = 2;
    FakeDevice device;
    NotedTimers timers;
    // Sends the page's SetTimer and KillTimer calls into the map; it is reset to nullptr before
    // returning.
    AfxSetTimerService(&timers);
    CWnd parent;
    // An off-screen popup gives the page a real parent window without showing it where it can be
    // seen.
    parent.m_hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, -4000, -4000, 800,
                                    600, nullptr, nullptr, nullptr, nullptr);
    page.Create(nTemplate, &parent);
    page.ShowWindow(SW_SHOW);
    page.StartRefresh();
    // The interval stays 0 until the first tick after which some timer is armed.
    Page described{name, tab, 0, {}, {}};
    // The call record is cleared before each WM_TIMER and read right after, so each tick adds only
    // its own reads.
    const auto fire = [&](UINT_PTR timer, std::vector<std::string>& names)
    {
        device.ClearCalls();
        SendMessageW(page.m_hWnd, WM_TIMER, timer, 0);
        for (const std::string& call : device.CallNames())
            names.push_back(call);
    };
    // The cap counts reads, not ticks: about 32 names at most, in case a page keeps re-arming its
    // staged timer.
    while (timers.armed.count(kStaged) && described.staged.size() < 32)
    {
        fire(kStaged, described.staged);
        // This takes the staged timer's period while staging continues, or the live period if
        // staging ended on the first tick. Only the first value found is kept.
        const auto next =
            timers.armed.count(kStaged) ? timers.armed.find(kStaged) : timers.armed.find(kLive);
        if (next != timers.armed.end() && described.interval == 0)
            described.interval = next->second;
    }
    // Two live ticks, so that a page whose poll alternates two reads records both names.
    for (int poll = 0; poll < 2 && timers.armed.count(kLive); ++poll)
        fire(kLive, described.live);
    DestroyWindow(page.m_hWnd);
    DestroyWindow(parent.m_hWnd);
    parent.m_hWnd = nullptr;
    AfxSetTimerService(nullptr);
    return described;
}

std::wstring ScenarioFor(const Scratch& scratch)
{
    return L"log=" + scratch.log;
}

// Asks every millisecond or so, so that the moments it finds are close to the truth; false on
// time-out or when the process has ended.
bool PollEveryMs(Process& process, DWORD timeoutMs, const std::function<bool()>& ready)
{
    return PollUntil(&process, timeoutMs, ready, 1) == Poll::Ready;
}

bool SelectTab(HWND window, int index)
{
    return ChooseTab(GetDlgItem(window, kTabControlId), index, kStepTimeoutMs);
}

void* Export(HMODULE library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}
} // namespace

void Progress(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The pages and their schedules are built once, on the first call, and every later call returns
// the same object. The tab numbers here are the ones RunProgram selects, with Module on tab 3 and
// I/O on tab 2.
const PageSchedules& Schedules()
{
    static CSystem1Page system1;
    static CSystem2Page system2;
    static CModulePage module;
    static CIOPage io;
    static const PageSchedules pages = {Described("System 1", 0, system1, IDD_SYSTEM1_PAGE),
                                        Described("System 2", 1, system2, IDD_SYSTEM2_PAGE),
                                        Described("Module", 3, module, IDD_MODULE_PAGE),
                                        Described("I/O", 2, io, IDD_IO_PAGE)};
    return pages;
}

// For temp "C:\t\", kind "program" and run 2 the files are C:\t\program2.flash and
// C:\t\program2.log. Any left from an earlier run are deleted, so its log lines cannot be read
// again.
Scratch NewScratch(const Paths& paths, const wchar_t* kind, int run)
{
    const std::wstring stem = paths.temp + kind + std::to_wstring(run);
    DeleteFileW((stem + L".flash").c_str());
    DeleteFileW((stem + L".log").c_str());
    return {stem + L".flash", stem + L".log"};
}

// Finds each page's staged reads and live poll in the order of the visits.
std::map<std::string, Spacing> Spacings(const std::vector<LogLine>& all)
{
    // Only lines named as some page's staged read are kept; the live-poll loop below sees these
    // lines only.
    std::set<std::string> reads;
    for (const Page* page : Schedules().Visited())
        reads.insert(page->staged.begin(), page->staged.end());
    std::vector<LogLine> lines;
    for (const LogLine& line : all)
        if (reads.count(line.name))
            lines.push_back(line);

    std::map<std::string, Spacing> spacings;
    size_t at = 0;
    for (const Page* page : Schedules().Visited())
    {
        Spacing& spacing = spacings[page->name];
        // Skip ahead to the next occurrence of this page's first staged read.
        while (at < lines.size() && lines[at].name != page->staged[0])
            ++at;
        // Too few lines remain, so this page and every later page stay unfound.
        if (at + page->staged.size() > lines.size())
            break;
        bool matches = true;
        for (size_t i = 0; i < page->staged.size(); ++i)
            matches = matches && lines[at + i].name == page->staged[i];
        // On a mismatch this page is left unfound, and the next page's search starts one line
        // further on.
        if (!matches)
        {
            ++at;
            continue;
        }
        // Gaps between consecutive staged reads on the simulator's clock: stamps 10, 60 and 110
        // give 50 and 50.
        for (size_t i = 1; i < page->staged.size(); ++i)
            spacing.staged.push_back(lines[at + i].stampMs - lines[at + i - 1].stampMs);
        at += page->staged.size();
        spacing.found = true;
        if (page->live.empty())
            continue;
        // The poll alternates its two reads; it begins one page interval after the last step.
        size_t expected = 0;
        double previous = lines[at - 1].stampMs;
        bool first = true;
        while (at < lines.size() && lines[at].name == page->live[expected])
        {
            (first ? spacing.staged : spacing.live).push_back(lines[at].stampMs - previous);
            previous = lines[at].stampMs;
            first = false;
            expected = 1 - expected;
            ++at;
        }
    }
    return spacings;
}

// visibleMs is set even on a time-out, and is then the time polling gave up.
StartOnly StartAndClose(const std::wstring& exe, const wchar_t* caption, const Scratch& scratch)
{
    StartOnly result;
    Process process(exe, scratch.flash, ScenarioFor(scratch));
    if (!process.Started())
        return result;
    HWND window = nullptr;
    result.ok = PollEveryMs(process, kStartTimeoutMs,
                            [&] { return (window = VisibleMainWindow(process.Id(), caption)); });
    result.visibleMs = NowMs() - process.StartMs();
    process.Close(window);
    return result;
}

FullRun RunProgram(const Paths& paths, int run, int serverPid, double idleSeconds)
{
    FullRun result;
    const Scratch scratch = NewScratch(paths, L"program", run);
    CallLog log(scratch.log);
    Process process(paths.program, scratch.flash, ScenarioFor(scratch));
    if (!process.Started())
    {
        result.problem = "the program could not be started";
        return result;
    }
    HWND window = nullptr;
    // Records the problem, closes the process, and returns the result filled so far.
    const auto fail = [&](const std::string& problem)
    {
        result.problem = problem;
        process.Close(window);
        return result;
    };

    // The window first, watched as in the start-up pairs: looking for a call log that is not there
    // yet keeps the Wine server busy and slows the start it measures.
    const std::string lastStep = Schedules().system1.staged.back();
    if (!PollEveryMs(process, kStartTimeoutMs,
                     [&]
                     { return (window = VisibleMainWindow(process.Id(), L"Quorvex Utility")); }))
        return fail("the main window did not appear");
    // Taken right after the poll succeeds, so it includes at most about one poll interval of
    // delay.
    const double visibleAt = NowMs();
    if (!PollEveryMs(process, kStepTimeoutMs,
                     [&]
                     {
                         log.Poll();
                         return log.Find(lastStep) != nullptr;
                     }))
        return fail("\"System 1\" did not fill");
    // Moments are on the driver's clock relative to the process start. The span uses only log
    // stamps, so the offset between the two clocks cancels.
    const LogLine* first = log.Find(Schedules().system1.staged.front());
    const LogLine* full = log.Find(lastStep);
    result.visibleMs = visibleAt - process.StartMs();
    result.firstReadSeenMs = first->seenMs - process.StartMs();
    result.fullSeenMs = full->seenMs - process.StartMs();
    result.stagedSpanMs = full->stampMs - first->stampMs;

    Progress("    program run %d: window visible at %.1f ms, \"System 1\" full at %.1f ms", run,
             result.visibleMs, result.fullSeenMs);
    Sleep(1000);
    result.idleSystem1 = MeasureIdle(process, serverPid, idleSeconds);

    // This is the order of Visited() after "System 1", which Spacings needs to match the log page
    // by page.
    for (const Page* page : {&Schedules().system2, &Schedules().module, &Schedules().io})
    {
        const double switchStart = NowMs();
        if (!SelectTab(window, page->tab))
            return fail(std::string("the \"") + page->name + "\" tab could not be chosen");
        const double switchMs = NowMs() - switchStart;
        // Keeps the slowest switch among the three tabs.
        if (std::isnan(result.firstSwitchMs) || switchMs > result.firstSwitchMs)
            result.firstSwitchMs = switchMs;
        // Only lines written after the switch count, so an earlier occurrence of the same read is
        // not taken for this page.
        const size_t seen = log.Lines().size();
        if (!PollEveryMs(process, kStepTimeoutMs,
                         [&]
                         {
                             log.Poll();
                             for (size_t i = seen; i < log.Lines().size(); ++i)
                                 if (log.Lines()[i].name == page->staged.back())
                                     return true;
                             return false;
                         }))
            return fail(std::string("the \"") + page->name + "\" page did not fill");
        // Pages with a live poll are left shown for a second, so their polls reach the log.
        Sleep(page->live.empty() ? 100 : 1000);
    }
    result.idleIO = MeasureIdle(process, serverPid, idleSeconds);
    // Tab 4 is the "Event" page, which has no schedule here.
    if (!SelectTab(window, 4))
        return fail("the \"Event\" tab could not be chosen");
    Sleep(1000);
    result.idleEvent = MeasureIdle(process, serverPid, idleSeconds);
    result.footprint = MeasureFootprint(process);

    if (!process.Close(window))
        return fail("the program did not end when its window was closed");
    // A last read after the exit picks up lines written just before it.
    log.Poll();
    result.spacings = Spacings(log.Lines());
    // A page missing from the log fails the run, even though its timings are already filled.
    for (const Page* page : Schedules().Visited())
        if (!result.spacings[page->name].found)
            return fail(std::string("the call log lacks the staged reads of \"") + page->name +
                        "\"");
    result.ok = true;
    return result;
}

BaselineRun RunBaseline(const Paths& paths, int run, int serverPid, double idleSeconds, int tickMs,
                        int timers)
{
    BaselineRun result;
    const Scratch scratch = NewScratch(paths, L"baseline", run);
    // With tickMs 15 and timers 2 the arguments are "--tick-ms 15 --timers 2"; with tickMs 0 there
    // are none.
    Process process(paths.baseline, scratch.flash, ScenarioFor(scratch),
                    tickMs ? L"--tick-ms " + std::to_wstring(tickMs) + L" --timers " +
                                 std::to_wstring(timers)
                           : L"");
    HWND window = nullptr;
    if (!process.Started() ||
        !PollEveryMs(
            process, kStartTimeoutMs,
            [&] { return (window = VisibleMainWindow(process.Id(), L"Quorvex Bench Baseline")); }))
        return result;
    result.visibleMs = NowMs() - process.StartMs();
    Sleep(1000);
    result.idle = MeasureIdle(process, serverPid, idleSeconds);
    result.footprint = MeasureFootprint(process);
    // A start failure returns ok false with no problem text; here ok reflects only whether the
    // process ended on close.
    result.ok = process.Close(window);
    return result;
}

double DeviceCallsMs(const Paths& paths, std::vector<double>& perCall)
{
    const Scratch scratch = NewScratch(paths, L"calls", 0);
    // The simulator loaded into this process reads these variables, so it writes to its own
    // scratch flash and log.
    SetEnvironmentVariableW(L"QUORVEX_SIM_FLASH", scratch.flash.c_str());
    SetEnvironmentVariableW(L"QUORVEX_SIM_SCENARIO", ScenarioFor(scratch).c_str());
    // The altered search path lets the simulator's dependencies resolve from its own folder.
    HMODULE library =
        LoadLibraryExW(paths.simulator.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return NAN;
    using Operation = int (*)();
    using Read = int (*)(int*);
    const auto connect = reinterpret_cast<Operation>(Export(library, "Connect"));
    const auto disconnect = reinterpret_cast<Operation>(Export(library, "Disconnect"));
    double total = 0;
    // Only a Connect returning 1 counts as connected. Otherwise the result is 0 and perCall is
    // untouched, while a failed load returns NAN.
    if (connect && disconnect && connect() == 1)
    {
        for (const std::string& name : Schedules().system1.staged)
        {
            const auto read = reinterpret_cast<Read>(Export(library, name.c_str()));
            std::vector<double> times;
            // 200 timed calls per read; the median of each read goes to perCall, and their sum is
            // returned.
            for (int i = 0; read && i < 200; ++i)
            {
                int value = 0;
                const double start = NowMs();
                read(&value);
                times.push_back(NowMs() - start);
            }
            perCall.push_back(Median(times));
            total += perCall.back();
        }
        disconnect();
    }
    FreeLibrary(library);
    return total;
}

std::map<std::string, std::string>
RunKeyValues(const std::wstring& exe, const std::wstring& arguments,
             const std::vector<std::pair<std::wstring, std::wstring>>& environment)
{
    std::map<std::string, std::string> values;
    ChildOptions options;
    options.arguments = arguments;
    options.environment = environment;
    // Waits without a time-out for the child to end.
    const CommandOutput output = RunCommand(exe, std::move(options), INFINITE);
    for (std::string line : Lines(output.out))
    {
        // Trailing spaces are dropped, and the line is split at its first '=':
        // "window.entry_ms=3.10 " gives key "window.entry_ms" and value "3.10". Lines without '='
        // are skipped, and a repeated key keeps its last value.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

AlarmFigures CombineAlarmRounds(const std::vector<AlarmRound>& rounds)
{
    AlarmFigures figures;
    figures.rounds = rounds.size();
    // One value per round, in round order.
    const auto over = [&](auto value)
    {
        std::vector<double> values;
        for (const AlarmRound& round : rounds)
            values.push_back(value(round));
        return values;
    };
    // Pairs each combined series with the burst it is made from in every round.
    const std::pair<AlarmFigures::Series*, AlarmBurst AlarmRound::*> series[] = {
        {&figures.hidden, &AlarmRound::hidden},
        {&figures.shown, &AlarmRound::shown},
        {&figures.sustained, &AlarmRound::sustained},
        {&figures.baseline, &AlarmRound::baseline}};
    for (const auto& [combined, burst] : series)
    {
        // The binding is copied into the capture because C++17 lambdas cannot capture structured
        // bindings.
        const auto field = [&, burst = burst](double AlarmBurst::*member)
        { return over([&](const AlarmRound& round) { return round.*burst.*member; }); };
        combined->rate = Median(field(&AlarmBurst::rate));
        // Percentile 0 is taken as the lowest value over the rounds and 100 as the highest.
        combined->slowestRate = Percentile(field(&AlarmBurst::rate), 0);
        combined->answerMedian = Median(field(&AlarmBurst::answerMedian));
        combined->answerP95 = Median(field(&AlarmBurst::answerP95));
        combined->worstAnswerP95 = Percentile(field(&AlarmBurst::answerP95), 100);
        combined->fewestLines = Percentile(field(&AlarmBurst::lines), 0);
        // Answers are summed over the rounds, unlike the medians around them.
        combined->answers = 0;
        for (double count : field(&AlarmBurst::answers))
            combined->answers += count;
    }
    figures.idleAnswerMedian =
        Median(over([](const AlarmRound& round) { return round.idleAnswerMedian; }));
    figures.idleAnswerP95 =
        Median(over([](const AlarmRound& round) { return round.idleAnswerP95; }));
    // The most lines any round's hidden burst sent.
    figures.lines =
        Percentile(over([](const AlarmRound& round) { return round.hidden.lines; }), 100);
    for (const AlarmRound& round : rounds)
        if (!round.problem.empty())
            figures.problems.push_back(round.problem);
    return figures;
}
