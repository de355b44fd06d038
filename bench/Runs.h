// The runs of the benchmark: the programs started from outside and watched through their windows
// and the simulator's call log, the in-process probes, and what the pages' schedules make of the
// log.
#pragma once

#include <windows.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bench/AlarmRound.h"
#include "bench/Measures.h"
#include "support/Statistics.h"
#include "pages/RefreshingPage.h"

struct Paths
{
    std::wstring program;
    std::wstring simulator;
    std::wstring baseline;
    std::wstring alarms;
    std::wstring parts;
    std::wstring floor;
    std::wstring temp;
};

struct Scratch
{
    std::wstring flash;
    std::wstring log;
};

Scratch NewScratch(const Paths& paths, const wchar_t* kind, int run);

struct LogLine
{
    double stampMs; // when the call began, on the simulator's clock
    double seenMs;  // when the driver first read the line, on its own clock
    std::string name;
};

// What the simulator's call log holds so far, read as it grows.
class CallLog
{
public:
    explicit CallLog(std::wstring path) : m_path(std::move(path)) {}
    ~CallLog()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    // Reads what the simulator has written since the last look.
    void Poll()
    {
        if (m_file == INVALID_HANDLE_VALUE)
            m_file = CreateFileW(m_path.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            return;
        const double now = NowMs();
        char buffer[8192];
        DWORD read = 0;
        while (ReadFile(m_file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
            m_pending.append(buffer, read);
        size_t end;
        while ((end = m_pending.find('\n')) != std::string::npos)
        {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            const size_t space = line.find(' ');
            const size_t paren = line.find('(');
            if (space == std::string::npos || paren == std::string::npos || paren < space)
                continue;
            m_lines.push_back(
                {std::atof(line.c_str()) / 1000.0, now, line.substr(space + 1, paren - space - 1)});
        }
    }

    const std::vector<LogLine>& Lines() const { return m_lines; }

    const LogLine* Find(const std::string& name, size_t occurrence = 1) const
    {
        for (const LogLine& line : m_lines)
            if (line.name == name && --occurrence == 0)
                return &line;
        return nullptr;
    }

private:
    std::wstring m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_pending;
    std::vector<LogLine> m_lines;
};

// What a page reads, in order, and its two alternating live-poll reads, if any: its own schedule.
struct Page
{
    const char* name;
    int tab;
    double interval;
    std::vector<std::string> staged;
    std::vector<std::string> live;
};

struct PageSchedules
{
    Page system1, system2, module, io;
    // The order the runs visit them in.
    std::vector<const Page*> Visited() const { return {&system1, &system2, &module, &io}; }
};
const PageSchedules& Schedules();

// A line of progress on standard error.
void Progress(const char* format, ...);
constexpr double kLivePollInterval = CRefreshingPage::kLivePollInterval;

struct Spacing
{
    std::vector<double> staged; // between staged reads, and from the last to the first poll
    std::vector<double> live;   // between live-poll reads while the page is shown
    bool found = false;
};

struct StartOnly
{
    bool ok = false;
    double visibleMs = 0;
};

StartOnly StartAndClose(const std::wstring& exe, const wchar_t* caption, const Scratch& scratch);

struct FullRun
{
    bool ok = false;
    std::string problem;
    double visibleMs = NAN;
    double firstReadSeenMs = NAN; // the first staged read's line seen in the log
    double fullSeenMs = NAN;      // the fifth
    double stagedSpanMs = NAN;    // first to fifth staged read, on the log's clock
    std::map<std::string, Spacing> spacings;
    IdleCost idleSystem1, idleIO, idleEvent;
    Footprint footprint;
    double firstSwitchMs = NAN; // the slowest first choice of a tab, until the program answered
};

FullRun RunProgram(const Paths& paths, int run, int serverPid, double idleSeconds);

struct BaselineRun
{
    bool ok = false;
    double visibleMs = NAN;
    IdleCost idle;
    Footprint footprint;
};

// The baseline at rest, or with `timers` timers of `tickMs` each killed and armed again on every
// tick.
BaselineRun RunBaseline(const Paths& paths, int run, int serverPid, double idleSeconds,
                        int tickMs = 0, int timers = 1);

// The device calls themselves: each staged read of "System 1", timed in this process on the
// same simulator with the same call log, so the schedule's floor can include them.
double DeviceCallsMs(const Paths& paths, std::vector<double>& perCall);

// Runs one of the in-process benchmark programs and collects its "key=value" lines.
std::map<std::string, std::string>
RunKeyValues(const std::wstring& exe, const std::wstring& arguments,
             const std::vector<std::pair<std::wstring, std::wstring>>& environment = {});

// The alarm harness runs one round per process; its rounds combined: medians over the rounds, the
// slowest and worst beside.
struct AlarmFigures
{
    struct Series
    {
        double rate = NAN;
        double slowestRate = NAN;
        double answerMedian = NAN;
        double answerP95 = NAN;
        double worstAnswerP95 = NAN;
        double answers = NAN; // over all rounds
        double fewestLines = NAN;
    };
    Series hidden, shown, sustained, baseline;
    double idleAnswerMedian = NAN;
    double idleAnswerP95 = NAN;
    size_t rounds = 0;
    double lines = NAN; // the most alarms a burst sent
    std::vector<std::string> problems;
};
AlarmFigures CombineAlarmRounds(const std::vector<AlarmRound>& rounds);
