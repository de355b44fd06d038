// Starts the program and the floor program from outside, as a user would, and measures start-up,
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
#include "tests/support/Files.h"
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/Statistics.h"

namespace
{
constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kStepTimeoutMs = 10000;
constexpr int kTabControlId = 1000;

// ---------------------------------------------------------------------------------------------
// Small utilities

void Progress(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::wstring FullPath(const std::wstring& path)
{
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

bool ReadWholeFile(const std::wstring& path, std::string& contents)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    contents.clear();
    char buffer[16384];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        contents.append(buffer, read);
    CloseHandle(file);
    return true;
}

long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

double FileTimeMs(const FILETIME& time)
{
    return double((ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000.0;
}

// ---------------------------------------------------------------------------------------------
// The Linux side, through Wine's Z: drive

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n' && text[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::wstring ProcPath(int unixPid, const wchar_t* leaf)
{
    return L"Z:\\proc\\" + std::to_wstring(unixPid) + L"\\" + leaf;
}

std::set<int> UnixPidsRunning(const std::wstring& windowsExePath)
{
    std::set<int> pids;
    std::wstring wanted = windowsExePath;
    CharLowerW(wanted.data());
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &entry);
    if (search == INVALID_HANDLE_VALUE)
        return pids;
    do
    {
        const int pid = _wtoi(entry.cFileName);
        if (pid <= 0)
            continue;
        std::string raw;
        if (!ReadWholeFile(ProcPath(pid, L"cmdline"), raw))
            continue;
        for (char& c : raw)
            if (c == '\0')
                c = ' ';
        std::wstring command(raw.begin(), raw.end());
        CharLowerW(command.data());
        if (command.find(wanted) != std::wstring::npos)
            pids.insert(pid);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return pids;
}

// Milliseconds on a CPU of one Linux thread; -1 when unreadable.
double UnixThreadCpuMs(int unixPid, int thread)
{
    std::string stat;
    if (unixPid <= 0 ||
        !ReadWholeFile(ProcPath(unixPid, L"task\\") + std::to_wstring(thread) + L"\\schedstat",
                       stat))
        return -1;
    return std::atof(stat.c_str()) / 1e6;
}

// Milliseconds on a CPU of all the live threads of a Linux process; -1 when unreadable.
double UnixCpuMs(int unixPid)
{
    if (unixPid <= 0)
        return -1;
    const std::wstring tasks = ProcPath(unixPid, L"task\\");
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((tasks + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return -1;
    double totalMs = 0;
    bool any = false;
    do
    {
        const int thread = _wtoi(entry.cFileName);
        const double ms = thread > 0 ? UnixThreadCpuMs(unixPid, thread) : -1;
        if (ms < 0)
            continue;
        totalMs += ms;
        any = true;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return any ? totalMs : -1;
}

// Resident memory of a Linux process by kind of mapping: the program's and Windows' own modules
// (PE images, which Windows would map too), Wine's Linux-side libraries (which Windows does not
// have), and anonymous memory (heaps, stacks, Wine's own bookkeeping). Apart from that, what lies
// in regions that the process's Windows view shows committed: what Windows would count.
struct ResidentSplit
{
    double windowsVisible = 0;
    double images = 0;
    double unixLibraries = 0;
    double anonymous = 0;
    bool valid = false;
};

ResidentSplit ResidentByKind(int unixPid, HANDLE process)
{
    ResidentSplit split;
    std::string smaps;
    if (unixPid <= 0 || !ReadWholeFile(ProcPath(unixPid, L"smaps"), smaps))
        return split;
    std::string path;
    bool visible = false;
    size_t lineStart = 0;
    while (lineStart < smaps.size())
    {
        size_t lineEnd = smaps.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = smaps.size();
        const std::string line = smaps.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const size_t dash = line.find('-');
        if (dash != std::string::npos && dash < 17 && line.find(' ') > dash)
        {
            // A mapping header: "start-end perms offset dev inode [path]".
            const std::vector<std::string> fields = Words(line);
            const unsigned long long start = std::strtoull(line.c_str(), nullptr, 16);
            MEMORY_BASIC_INFORMATION region = {};
            visible = VirtualQueryEx(process, reinterpret_cast<const void*>(start), &region,
                                     sizeof(region)) == sizeof(region) &&
                      region.State == MEM_COMMIT;
            path.clear();
            for (size_t i = 5; i < fields.size(); ++i)
                path += (i > 5 ? " " : "") + fields[i];
            continue;
        }
        if (line.rfind("Rss:", 0) != 0)
            continue;
        const double bytes = std::atof(line.c_str() + 4) * 1024.0;
        if (visible)
            split.windowsVisible += bytes;
        std::string lower = path;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const auto endsWith = [&](const char* suffix)
        {
            const size_t n = std::strlen(suffix);
            return lower.size() >= n && lower.compare(lower.size() - n, n, suffix) == 0;
        };
        if (endsWith(".exe") || endsWith(".dll") || endsWith(".drv") || endsWith(".sys") ||
            endsWith(".ocx"))
            split.images += bytes;
        else if (lower.find(".so") != std::string::npos || lower.find("/wine") != std::string::npos)
            split.unixLibraries += bytes;
        else if (path.empty() || path[0] == '[')
            split.anonymous += bytes;
    }
    split.valid = true;
    return split;
}

// ---------------------------------------------------------------------------------------------
// A started program

class Process
{
public:
    // Starts the program in its own folder with the simulator's environment for this run.
    Process(const std::wstring& exe, const std::wstring& flash, const std::wstring& scenario,
            const std::wstring& arguments = L"")
        : m_exe(exe)
    {
        SetEnvironmentVariableW(L"QUORVEX_SIM_FLASH", flash.c_str());
        SetEnvironmentVariableW(L"QUORVEX_SIM_SCENARIO", scenario.c_str());
        m_unixPidsBefore = UnixPidsRunning(exe);
        std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        m_startMs = NowMs();
        if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            Folder(exe).c_str(), &startup, &m_info))
        {
            m_info = {};
            return;
        }
        CloseHandle(m_info.hThread);
    }
    ~Process()
    {
        if (!m_info.hProcess)
            return;
        if (Running())
        {
            TerminateProcess(m_info.hProcess, 99);
            WaitForSingleObject(m_info.hProcess, 5000);
        }
        CloseHandle(m_info.hProcess);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    bool Running() const
    {
        return m_info.hProcess && WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT;
    }
    HANDLE Handle() const { return m_info.hProcess; }
    DWORD Id() const { return m_info.dwProcessId; }
    double StartMs() const { return m_startMs; }

    // The Linux process that runs it, found by its command line among those new since the start.
    int UnixPid()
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

    // Asks the main window to close, as its close box does, and waits for the end.
    bool Close(HWND window)
    {
        if (window)
            PostMessageW(window, WM_CLOSE, 0, 0);
        return WaitForSingleObject(m_info.hProcess, kStepTimeoutMs) == WAIT_OBJECT_0;
    }

private:
    std::wstring m_exe;
    PROCESS_INFORMATION m_info = {};
    double m_startMs = 0;
    std::set<int> m_unixPidsBefore;
    int m_unixPid = 0;
};

// The visible top-level dialog of the process with that caption, or nullptr.
HWND VisibleMainWindow(DWORD processId, const wchar_t* caption)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"#32770", caption)) != nullptr)
    {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && IsWindowVisible(window) && !GetWindow(window, GW_OWNER))
            return window;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The simulator's call log

struct LogLine
{
    double stampMs; // when the call began, on the simulator's clock
    double seenMs;  // when the driver first read the line, on its own clock
    std::string name;
};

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

// ---------------------------------------------------------------------------------------------
// What the pages read, in order (the schedules), and the series measured from the log

struct Page
{
    const char* name;
    int tab;
    double interval;
    std::vector<std::string> staged;
    std::vector<std::string> live; // the two alternating live-poll reads, if any
};

const Page kSystem1 = {"System 1",
                       0,
                       100,
                       {"GetMCUVersion", "GetIgnitionStatus", "GetSupplyVoltage", "GetPowerType",
                        "GetStartupShutdownOption"},
                       {"GetIgnitionStatus", "GetSupplyVoltage"}};
const Page kSystem2 = {
    "System 2", 1, 50, {"GetDelayTimeOption", "GetRTCStatus", "GetAlarmTimer"}, {}};
const Page kModule = {
    "Module",
    3,
    100,
    {"GetWWANStatus", "GetSIMCardStatus", "GetWiFiStatus", "GetBTStatus", "GetGPSStatus"},
    {}};
const Page kIO = {"I/O",
                  2,
                  100,
                  {"GetGPOStatus", "GetGPIStatus", "GetWakeOnLanStatus", "GetExternal12VStatus",
                   "GetProgramLEDStatus"},
                  {"GetGPIStatus", "GetGPOStatus"}};
// The order the runs visit them in.
const Page* const kPages[] = {&kSystem1, &kSystem2, &kModule, &kIO};
constexpr double kLivePollInterval = 200;

struct Spacing
{
    std::vector<double> staged; // between staged reads, and from the last to the first poll
    std::vector<double> live;   // between live-poll reads while the page is shown
    bool found = false;
};

// Finds each page's staged reads and live poll in the order of the visits.
std::map<std::string, Spacing> Spacings(const std::vector<LogLine>& all)
{
    std::set<std::string> reads;
    for (const Page* page : kPages)
        reads.insert(page->staged.begin(), page->staged.end());
    std::vector<LogLine> lines;
    for (const LogLine& line : all)
        if (reads.count(line.name))
            lines.push_back(line);

    std::map<std::string, Spacing> spacings;
    size_t at = 0;
    for (const Page* page : kPages)
    {
        Spacing& spacing = spacings[page->name];
        while (at < lines.size() && lines[at].name != page->staged[0])
            ++at;
        if (at + page->staged.size() > lines.size())
            break;
        bool matches = true;
        for (size_t i = 0; i < page->staged.size(); ++i)
            matches = matches && lines[at + i].name == page->staged[i];
        if (!matches)
        {
            ++at;
            continue;
        }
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

// ---------------------------------------------------------------------------------------------
// Measurements of one run

struct CpuSample
{
    double wallMs = 0;
    double processMs = -1; // GetProcessTimes, kernel + user
    double unixMs = -1;    // the Linux threads' own counters
    double mainMs = -1;    // the same, of the main thread alone: the user-interface thread
    double serverMs = -1;  // the Wine server's
};

CpuSample SampleCpu(Process& process, int serverPid)
{
    CpuSample sample;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(process.Handle(), &created, &exited, &kernel, &user))
        sample.processMs = FileTimeMs(kernel) + FileTimeMs(user);
    sample.unixMs = UnixCpuMs(process.UnixPid());
    sample.mainMs = UnixThreadCpuMs(process.UnixPid(), process.UnixPid());
    sample.serverMs = UnixCpuMs(serverPid);
    sample.wallMs = NowMs();
    return sample;
}

struct IdleCost
{
    double processPercent = NAN; // GetProcessTimes
    double unixPercent = NAN;
    double mainPercent = NAN;
    double serverPercent = NAN;
};

IdleCost MeasureIdle(Process& process, int serverPid, double seconds)
{
    const CpuSample before = SampleCpu(process, serverPid);
    Sleep(DWORD(seconds * 1000));
    const CpuSample after = SampleCpu(process, serverPid);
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

struct Footprint
{
    double peakWorkingSet = NAN; // GetProcessMemoryInfo
    double workingSet = NAN;
    double pagefileUsage = NAN;
    double privateUsage = NAN;
    double committedPrivate = NAN; // private committed regions, as Windows counts private bytes
    ResidentSplit resident;
};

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
        if (next <= address)
            break;
        address = next;
    }
    return total;
}

Footprint MeasureFootprint(Process& process)
{
    Footprint footprint;
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(process.Handle(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof(counters)))
    {
        footprint.peakWorkingSet = double(counters.PeakWorkingSetSize);
        footprint.workingSet = double(counters.WorkingSetSize);
        footprint.pagefileUsage = double(counters.PagefileUsage);
        footprint.privateUsage = double(counters.PrivateUsage);
    }
    footprint.committedPrivate = CommittedPrivateBytes(process.Handle());
    footprint.resident = ResidentByKind(process.UnixPid(), process.Handle());
    return footprint;
}

// ---------------------------------------------------------------------------------------------
// The runs

struct Paths
{
    std::wstring program;
    std::wstring simulator;
    std::wstring floor;
    std::wstring alarms;
    std::wstring parts;
    std::wstring temp;
};

struct Scratch
{
    std::wstring flash;
    std::wstring log;
};

Scratch NewScratch(const Paths& paths, const wchar_t* kind, int run)
{
    const std::wstring stem = paths.temp + kind + std::to_wstring(run);
    DeleteFileW((stem + L".flash").c_str());
    DeleteFileW((stem + L".log").c_str());
    return {stem + L".flash", stem + L".log"};
}

std::wstring ScenarioFor(const Scratch& scratch)
{
    return L"log=" + scratch.log;
}

// Polls every millisecond or so until ready() gives true; false on time-out or when the process
// has ended.
bool PollUntil(Process& process, DWORD timeoutMs, const std::function<bool()>& ready)
{
    const double end = NowMs() + timeoutMs;
    while (NowMs() < end)
    {
        if (ready())
            return true;
        if (!process.Running())
            return false;
        Sleep(1);
    }
    return false;
}

struct StartOnly
{
    bool ok = false;
    double visibleMs = 0;
};

StartOnly StartAndClose(const std::wstring& exe, const wchar_t* caption, const Scratch& scratch)
{
    StartOnly result;
    Process process(exe, scratch.flash, ScenarioFor(scratch));
    if (!process.Started())
        return result;
    HWND window = nullptr;
    result.ok = PollUntil(process, kStartTimeoutMs,
                          [&] { return (window = VisibleMainWindow(process.Id(), caption)); });
    result.visibleMs = NowMs() - process.StartMs();
    process.Close(window);
    return result;
}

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

bool SelectTab(HWND window, int index)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(GetDlgItem(window, kTabControlId), TCM_SETCURFOCUS, WPARAM(index), 0,
                               SMTO_ABORTIFHUNG, kStepTimeoutMs, &result) != 0;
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
    const auto fail = [&](const std::string& problem)
    {
        result.problem = problem;
        process.Close(window);
        return result;
    };

    // The window first, watched as in the start-up pairs: looking for a call log that is not there
    // yet keeps the Wine server busy and slows the start it measures.
    const std::string& lastStep = kSystem1.staged.back();
    if (!PollUntil(process, kStartTimeoutMs,
                   [&] { return (window = VisibleMainWindow(process.Id(), L"Quorvex Utility")); }))
        return fail("the main window did not appear");
    const double visibleAt = NowMs();
    if (!PollUntil(process, kStepTimeoutMs,
                   [&]
                   {
                       log.Poll();
                       return log.Find(lastStep) != nullptr;
                   }))
        return fail("\"System 1\" did not fill");
    const LogLine* first = log.Find(kSystem1.staged.front());
    const LogLine* full = log.Find(lastStep);
    result.visibleMs = visibleAt - process.StartMs();
    result.firstReadSeenMs = first->seenMs - process.StartMs();
    result.fullSeenMs = full->seenMs - process.StartMs();
    result.stagedSpanMs = full->stampMs - first->stampMs;

    Progress("    program run %d: window visible at %.1f ms, \"System 1\" full at %.1f ms", run,
             result.visibleMs, result.fullSeenMs);
    Sleep(1000);
    result.idleSystem1 = MeasureIdle(process, serverPid, idleSeconds);

    for (const Page* page : {&kSystem2, &kModule, &kIO})
    {
        const double switchStart = NowMs();
        if (!SelectTab(window, page->tab))
            return fail(std::string("the \"") + page->name + "\" tab could not be chosen");
        const double switchMs = NowMs() - switchStart;
        if (std::isnan(result.firstSwitchMs) || switchMs > result.firstSwitchMs)
            result.firstSwitchMs = switchMs;
        const size_t seen = log.Lines().size();
        if (!PollUntil(process, kStepTimeoutMs,
                       [&]
                       {
                           log.Poll();
                           for (size_t i = seen; i < log.Lines().size(); ++i)
                               if (log.Lines()[i].name == page->staged.back())
                                   return true;
                           return false;
                       }))
            return fail(std::string("the \"") + page->name + "\" page did not fill");
        Sleep(page->live.empty() ? 100 : 1000);
    }
    result.idleIO = MeasureIdle(process, serverPid, idleSeconds);
    if (!SelectTab(window, 4))
        return fail("the \"Event\" tab could not be chosen");
    Sleep(1000);
    result.idleEvent = MeasureIdle(process, serverPid, idleSeconds);
    result.footprint = MeasureFootprint(process);

    if (!process.Close(window))
        return fail("the program did not end when its window was closed");
    log.Poll();
    result.spacings = Spacings(log.Lines());
    for (const Page* page : kPages)
        if (!result.spacings[page->name].found)
            return fail(std::string("the call log lacks the staged reads of \"") + page->name +
                        "\"");
    result.ok = true;
    return result;
}

struct FloorRun
{
    bool ok = false;
    double visibleMs = NAN;
    IdleCost idle;
    Footprint footprint;
};

// The floor at rest, or with `timers` timers of `tickMs` each killed and armed again on every tick.
FloorRun RunFloor(const Paths& paths, int run, int serverPid, double idleSeconds, int tickMs = 0,
                  int timers = 1)
{
    FloorRun result;
    const Scratch scratch = NewScratch(paths, L"floor", run);
    Process process(paths.floor, scratch.flash, ScenarioFor(scratch),
                    tickMs ? L"--tick-ms " + std::to_wstring(tickMs) + L" --timers " +
                                 std::to_wstring(timers)
                           : L"");
    HWND window = nullptr;
    if (!process.Started() ||
        !PollUntil(process, kStartTimeoutMs,
                   [&]
                   { return (window = VisibleMainWindow(process.Id(), L"Quorvex Bench Floor")); }))
        return result;
    result.visibleMs = NowMs() - process.StartMs();
    Sleep(1000);
    result.idle = MeasureIdle(process, serverPid, idleSeconds);
    result.footprint = MeasureFootprint(process);
    result.ok = process.Close(window);
    return result;
}

void* Export(HMODULE library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}

// The device calls themselves: each staged read of "System 1", timed in this process on the
// same simulator with the same call log, so the schedule's floor can include them.
double DeviceCallsMs(const Paths& paths, std::vector<double>& perCall)
{
    const Scratch scratch = NewScratch(paths, L"calls", 0);
    SetEnvironmentVariableW(L"QUORVEX_SIM_FLASH", scratch.flash.c_str());
    SetEnvironmentVariableW(L"QUORVEX_SIM_SCENARIO", ScenarioFor(scratch).c_str());
    HMODULE library =
        LoadLibraryExW(paths.simulator.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return NAN;
    using Operation = int (*)();
    using Read = int (*)(int*);
    const auto connect = reinterpret_cast<Operation>(Export(library, "Connect"));
    const auto disconnect = reinterpret_cast<Operation>(Export(library, "Disconnect"));
    double total = 0;
    if (connect && disconnect && connect() == 1)
    {
        for (const std::string& name : kSystem1.staged)
        {
            const auto read = reinterpret_cast<Read>(Export(library, name.c_str()));
            std::vector<double> times;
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

// Runs one of the in-process benchmark programs and collects its "key=value" lines.
std::map<std::string, std::string> RunKeyValues(const std::wstring& exe,
                                                const std::wstring& arguments)
{
    std::map<std::string, std::string> values;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return values;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    PROCESS_INFORMATION info = {};
    const bool started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, Folder(exe).c_str(), &startup, &info);
    CloseHandle(writeEnd);
    if (started)
    {
        std::string output;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0)
            output.append(buffer, read);
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        size_t start = 0;
        while (start < output.size())
        {
            size_t end = output.find('\n', start);
            if (end == std::string::npos)
                end = output.size();
            std::string line = output.substr(start, end - start);
            start = end + 1;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    CloseHandle(readEnd);
    return values;
}

// ---------------------------------------------------------------------------------------------
// The table

std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

std::string Ms(double value)
{
    return std::isnan(value) ? "n/a" : Format("%.1f ms", value);
}

std::string Mb(double bytes)
{
    return std::isnan(bytes) || bytes < 0 ? "n/a" : Format("%.2f MB", bytes / (1024.0 * 1024.0));
}

std::string Percent(double value)
{
    return std::isnan(value) ? "n/a" : Format("%.3f %%", value);
}

const char* Verdict(bool known, bool met)
{
    return !known ? "?" : met ? "met" : "MISSED";
}

void Row(const std::string& measure, const std::string& figure, const std::string& compared,
         const std::string& goal, const char* verdict)
{
    std::printf("  %-46s %-20s %-36s %-20s %s\n", measure.c_str(), figure.c_str(), compared.c_str(),
                goal.c_str(), verdict);
}

void Section(const char* title)
{
    std::printf("\n%s\n", title);
}

template <class Run, class Field> std::vector<double> Collect(const std::vector<Run>& runs, Field f)
{
    std::vector<double> values;
    for (const Run& run : runs)
    {
        const double value = f(run);
        if (!std::isnan(value))
            values.push_back(value);
    }
    return values;
}

struct SeriesFigures
{
    double median = NAN;
    double p95 = NAN;
    size_t count = 0;
};

// Each run's median and 95th percentile, then the median of those over the runs.
SeriesFigures SpacingFigures(const std::vector<FullRun>& runs, const char* page, bool live)
{
    std::vector<double> medians, p95s;
    SeriesFigures figures;
    for (const FullRun& run : runs)
    {
        const auto found = run.spacings.find(page);
        if (found == run.spacings.end())
            continue;
        const std::vector<double>& gaps = live ? found->second.live : found->second.staged;
        if (gaps.empty())
            continue;
        medians.push_back(Median(gaps));
        p95s.push_back(Percentile(gaps, 95));
        figures.count += gaps.size();
    }
    figures.median = Median(medians);
    figures.p95 = Median(p95s);
    return figures;
}

double Value(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto found = values.find(key);
    return found == values.end() ? NAN : std::atof(found->second.c_str());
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

Options ParseOptions(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::wstring name = argv[i];
        const std::wstring value = argv[i + 1];
        if (name == L"--runs")
            options.runs = std::max(0, _wtoi(value.c_str()));
        else if (name == L"--starts")
            options.starts = std::max(0, _wtoi(value.c_str()));
        else if (name == L"--alarm-rounds")
            options.alarmRounds = std::max(0, _wtoi(value.c_str()));
        else if (name == L"--idle-seconds")
            options.idleSeconds = std::max(1.0, _wtof(value.c_str()));
        else if (name == L"--wineserver-pid")
            options.serverPid = _wtoi(value.c_str());
        else if (name == L"--temp")
            options.temp = value;
        else if (name == L"--warm-up")
            options.warmUp = value != L"0";
        else if (name == L"--program")
            options.program = FullPath(value);
        else if (name == L"--alarm-harness")
            options.alarms = FullPath(value);
        else if (name == L"--compare")
            options.compare = FullPath(value);
        else if (name == L"--compare-alarms")
            options.compareAlarms = FullPath(value);
    }
    return options;
}

// The harness runs one round per process; this gathers the rounds into the figures of the table:
// medians, and the slowest round's rate and the worst round's answers beside them.
std::map<std::string, std::string>
AlarmFigures(const std::vector<std::map<std::string, std::string>>& rounds)
{
    std::map<std::string, std::vector<double>> values;
    std::map<std::string, std::string> figures;
    for (const auto& round : rounds)
        for (const auto& [key, value] : round)
        {
            if (key == "alarm.problem")
            {
                if (value != "none")
                    figures[key] = value;
                continue;
            }
            values[key].push_back(std::atof(value.c_str()));
        }
    for (const char* series : {"alarm.hidden", "alarm.shown", "alarm.sustained", "alarm.floor"})
    {
        const std::string key = series;
        figures[key + ".rate"] = Format("%f", Median(values[key + ".rate"]));
        figures[key + ".rate_min"] = Format("%f", Percentile(values[key + ".rate"], 0));
        figures[key + ".answer_median"] = Format("%f", Median(values[key + ".answer_median"]));
        figures[key + ".answer_p95"] = Format("%f", Median(values[key + ".answer_p95"]));
        figures[key + ".answer_p95_max"] =
            Format("%f", Percentile(values[key + ".answer_p95"], 100));
        figures[key + ".lines"] = Format("%.0f", Percentile(values[key + ".lines"], 0));
        double answers = 0;
        for (double count : values[key + ".answers"])
            answers += count;
        figures[key + ".answers"] = Format("%.0f", answers);
    }
    figures["alarm.idle.answer_median"] = Format("%f", Median(values["alarm.idle.answer_median"]));
    figures["alarm.idle.answer_p95"] = Format("%f", Median(values["alarm.idle.answer_p95"]));
    figures["alarm.rounds"] = std::to_string(rounds.size());
    figures["alarm.lines"] = Format("%.0f", Percentile(values["alarm.lines"], 100));
    if (!figures.count("alarm.problem"))
        figures["alarm.problem"] = "none";
    return figures;
}

std::string WineVersion()
{
    using Version = const char* (*)();
    const auto version = reinterpret_cast<Version>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    return version ? std::string("Wine ") + version() : std::string("not Wine");
}

std::string LoadAverage()
{
    std::string text;
    if (!ReadWholeFile(L"Z:\\proc\\loadavg", text))
        return "n/a";
    const std::vector<std::string> words = Words(text);
    return words.size() >= 3 ? words[0] + " " + words[1] + " " + words[2] : "n/a";
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    const Options options = ParseOptions(argc, argv);
    const double benchStart = NowMs();
    const std::wstring here = OwnFolder();
    Paths paths;
    paths.program = FullPath(here + L"..\\bin\\Quorvex_Utility.exe");
    paths.simulator = FullPath(here + L"..\\bin\\Quorvex.dll");
    paths.floor = FullPath(here + L"bench_floor.exe");
    paths.alarms = FullPath(here + L"bench_alarms.exe");
    paths.parts = FullPath(here + L"bench_parts.exe");
    if (!options.program.empty())
    {
        paths.program = options.program;
        paths.simulator = Folder(options.program) + L"Quorvex.dll";
    }
    if (!options.alarms.empty())
        paths.alarms = options.alarms;
    if (!options.temp.empty())
        paths.temp = options.temp;
    else
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        paths.temp = std::wstring(temp) + L"quorvex-bench\\";
    }
    if (paths.temp.back() != L'\\')
        paths.temp += L'\\';
    CreateDirectoryW(paths.temp.c_str(), nullptr);
    if (options.warmUp)
    {
        // Only starts the desktop process and fills the caches; measures nothing.
        StartAndClose(paths.floor, L"Quorvex Bench Floor", NewScratch(paths, L"warm", 0));
        return 0;
    }
    const std::string loadBefore = LoadAverage();

    Progress("device calls: timing the \"System 1\" reads in this process");
    std::vector<double> perCall;
    const double deviceCallsMs = DeviceCallsMs(paths, perCall);
    const double laterCallsMs =
        perCall.size() == kSystem1.staged.size() ? deviceCallsMs - perCall.front() : NAN;
    const double earlierCallsMs =
        perCall.size() == kSystem1.staged.size() ? deviceCallsMs - perCall.back() : NAN;

    // Start-up: the two programs in turn, so that a change in the machine's load hits both alike.
    Progress("start-up: %d starts of each program, in turn (one more of each to warm up)",
             options.starts);
    std::vector<double> ourStarts, floorStarts, startRatios, otherStarts, otherRatios;
    const bool comparing = !options.compare.empty();
    for (int i = 0; options.starts > 0 && i <= options.starts; ++i)
    {
        const Scratch scratch = NewScratch(paths, L"start", i);
        // Each start in turn goes first.
        StartOnly results[3];
        const std::wstring* exes[3] = {&paths.floor, &paths.program, &options.compare};
        const wchar_t* captions[3] = {L"Quorvex Bench Floor", L"Quorvex Utility",
                                      L"Quorvex Utility"};
        const int count = comparing ? 3 : 2;
        for (int k = 0; k < count; ++k)
        {
            const int which = (i + k) % count;
            results[which] = StartAndClose(*exes[which], captions[which], scratch);
        }
        if (i == 0 || !results[0].ok || !results[1].ok || (comparing && !results[2].ok))
            continue;
        floorStarts.push_back(results[0].visibleMs);
        ourStarts.push_back(results[1].visibleMs);
        startRatios.push_back(results[1].visibleMs / results[0].visibleMs);
        if (comparing)
        {
            otherStarts.push_back(results[2].visibleMs);
            otherRatios.push_back(results[2].visibleMs / results[0].visibleMs);
        }
    }

    Progress("runs: %d of the program (start, every page, %.0f s idle on \"System 1\", \"I/O\" and "
             "\"Event\") and of the floor, in turn",
             options.runs, options.idleSeconds);
    std::vector<FullRun> runs, otherRuns;
    std::vector<FloorRun> floorRuns, tickingFloorRuns, twoTimerFloorRuns;
    std::vector<std::string> problems;
    for (int i = 1; i <= options.runs; ++i)
    {
        if (comparing)
        {
            Paths other = paths;
            other.program = options.compare;
            FullRun run = RunProgram(other, 100 + i, options.serverPid, options.idleSeconds);
            if (run.ok)
                otherRuns.push_back(run);
            else
                problems.push_back(Format("compared build, run %d: %s", i, run.problem.c_str()));
        }
        FloorRun floorRun = RunFloor(paths, i, options.serverPid, options.idleSeconds);
        if (floorRun.ok)
            floorRuns.push_back(floorRun);
        else
            problems.push_back(Format("floor run %d failed", i));
        FloorRun ticking = RunFloor(paths, 200 + i, options.serverPid, options.idleSeconds,
                                    int(kLivePollInterval));
        if (ticking.ok)
            tickingFloorRuns.push_back(ticking);
        else
            problems.push_back(Format("ticking floor run %d failed", i));
        FloorRun twoTimers = RunFloor(paths, 300 + i, options.serverPid, options.idleSeconds,
                                      int(kLivePollInterval), 2);
        if (twoTimers.ok)
            twoTimerFloorRuns.push_back(twoTimers);
        else
            problems.push_back(Format("two-timer floor run %d failed", i));
        FullRun run = RunProgram(paths, i, options.serverPid, options.idleSeconds);
        if (run.ok)
            runs.push_back(run);
        else
            problems.push_back(Format("program run %d: %s", i, run.problem.c_str()));
    }

    Progress("start-up breakdown: %d runs of the in-process probe", options.runs);
    std::map<std::string, std::vector<double>> partRuns;
    for (int i = 0; i < options.runs; ++i)
        for (const auto& [key, value] : RunKeyValues(paths.parts, L""))
            partRuns[key].push_back(std::atof(value.c_str()));
    std::map<std::string, double> parts;
    for (const auto& [key, values] : partRuns)
        parts[key] = Median(values);
    const auto part = [&](const std::string& key)
    {
        const auto found = parts.find("parts." + key);
        return found == parts.end() ? NAN : found->second;
    };

    std::map<std::string, std::string> alarms, otherAlarms;
    if (options.alarmRounds > 0)
    {
        Progress("alarm path: %d rounds in the harness, one process each", options.alarmRounds);
        std::vector<std::map<std::string, std::string>> rounds, otherRounds;
        for (int i = 0; i < options.alarmRounds; ++i)
        {
            rounds.push_back(RunKeyValues(paths.alarms, L"--rounds 1"));
            if (!options.compareAlarms.empty())
                otherRounds.push_back(RunKeyValues(options.compareAlarms, L"--rounds 1"));
        }
        alarms = AlarmFigures(rounds);
        if (!otherRounds.empty())
            otherAlarms = AlarmFigures(otherRounds);
    }
    const std::string loadAfter = LoadAverage();

    // ---- the table
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    std::printf("\nQuorvex Utility benchmark: %s, null graphics driver, %lu CPUs, load average %s "
                "before and %s after\n",
                WineVersion().c_str(), system.dwNumberOfProcessors, loadBefore.c_str(),
                loadAfter.c_str());
    std::printf("Figures are medians over runs: %zu start-up pairs, %zu full runs of the program, "
                "%zu of the floor, %s alarm rounds.\n",
                ourStarts.size(), runs.size(), floorRuns.size(),
                alarms.count("alarm.rounds") ? alarms.at("alarm.rounds").c_str() : "no");
    std::printf("\n  %-46s %-20s %-36s %-20s %s\n", "measure", "figure", "compared with", "goal",
                "result");

    Section("Start-up");
    {
        const double ours = Median(ourStarts), floor = Median(floorStarts);
        const double ratio = Median(startRatios);
        Row("process start to main window visible", Ms(ours), "floor " + Ms(floor),
            "<= 1.10 x floor", "");
        Row("  ratio to the floor (median of pairs)", Format("%.3f x", ratio),
            Format("ratios %.3f..%.3f", Percentile(startRatios, 0), Percentile(startRatios, 100)),
            "<= 1.10 x", Verdict(!std::isnan(ratio), ratio <= 1.10));
        const double visible = Median(Collect(runs, [](const FullRun& r) { return r.visibleMs; }));
        const double firstRead =
            Median(Collect(runs, [](const FullRun& r) { return r.firstReadSeenMs; }));
        const double full = Median(Collect(runs, [](const FullRun& r) { return r.fullSeenMs; }));
        const double span = Median(Collect(runs, [](const FullRun& r) { return r.stagedSpanMs; }));
        const double scheduleFloor = firstRead + 4 * kSystem1.interval + laterCallsMs;
        const double over = span - 4 * kSystem1.interval - earlierCallsMs;
        Row("process start to first staged read (seen)", Ms(firstRead),
            "window visible at " + Ms(visible), "", "");
        Row("process start to \"System 1\" full (seen)", Ms(full),
            "schedule floor " + Ms(scheduleFloor), "<= floor + 16 ms", "");
        Row("  over the schedule (call log, exact)", Format("%+.2f ms", over),
            Format("5 reads take %.3f ms", deviceCallsMs), "<= +16 ms",
            Verdict(!std::isnan(over), over <= 16));
    }

    Section("Where start-up goes (in-process probe: the program's own templates with a dialog "
            "procedure that does nothing; resident memory added)");
    {
        const auto partRow = [&](const std::string& what, const std::string& key)
        { Row(what, Ms(part(key + "_ms")), Format("%+.2f MB", part(key + "_mb")), "", ""); };
        Row("process start to the entry point", Ms(part("entry_ms")),
            "the floor's whole start " + Ms(Median(floorStarts)), "", "");
        partRow("common controls initialised", "controls_init");
        partRow("simulator Quorvex.dll loaded", "simulator");
        partRow("main window, template 102", "main_window");
        const char* names[] = {"System 1", "System 2", "I/O", "Module", "Event"};
        for (int i = 0; i < 5; ++i)
        {
            const std::string key = "page" + std::to_string(129 + i);
            partRow(Format("\"%s\" page: %.0f controls, %.0f combo boxes", names[i],
                           part(key + "_controls"), part(key + "_combos")),
                    key);
        }
        partRow("first paint", "first_paint");
        Row("one control: combo box, edit, label, button",
            Format("%.2f, %.2f, %.2f, %.2f ms", part("combo_ms"), part("edit_ms"), part("label_ms"),
                   part("button_ms")),
            "", "", "");
    }

    Section("Pacing (call log; spacing from one read's start to the next)");
    for (const Page* page : kPages)
    {
        const SeriesFigures staged = SpacingFigures(runs, page->name, false);
        const bool met = staged.median >= page->interval && staged.median <= page->interval + 16;
        Row(Format("\"%s\" staged reads, %.0f ms", page->name, page->interval),
            Format("%.2f / %.2f ms", staged.median, staged.p95),
            Format("median / p95 of %zu spacings", staged.count),
            Format("%.0f..%.0f ms median", page->interval, page->interval + 16),
            Verdict(!std::isnan(staged.median), met));
    }
    for (const Page* page : kPages)
    {
        if (page->live.empty())
            continue;
        const SeriesFigures live = SpacingFigures(runs, page->name, true);
        const bool met = live.median >= kLivePollInterval && live.median <= kLivePollInterval + 16;
        Row(Format("\"%s\" live poll, %.0f ms", page->name, kLivePollInterval),
            Format("%.2f / %.2f ms", live.median, live.p95),
            Format("median / p95 of %zu spacings", live.count),
            Format("%.0f..%.0f ms median", kLivePollInterval, kLivePollInterval + 16),
            Verdict(!std::isnan(live.median), met));
    }

    Section(
        Format("Idle cost: CPU over %.0f s in %% of one core: GetProcessTimes, then the kernel's "
               "ns counters of the same threads, which judge (GetProcessTimes counts 10 ms ticks "
               "under Wine)",
               options.idleSeconds)
            .c_str());
    {
        const auto idleRow = [&](const char* what, auto field, bool judged)
        {
            const double process =
                Median(Collect(runs, [&](const FullRun& r) { return field(r).processPercent; }));
            const double unix =
                Median(Collect(runs, [&](const FullRun& r) { return field(r).unixPercent; }));
            const double server =
                Median(Collect(runs, [&](const FullRun& r) { return field(r).serverPercent; }));
            const double main =
                Median(Collect(runs, [&](const FullRun& r) { return field(r).mainPercent; }));
            Row(what, Percent(process) + ", " + Percent(unix),
                "UI thread " + Percent(main) + ", Wine server " + Percent(server),
                judged ? "<= 0.2 %" : "", judged ? Verdict(!std::isnan(unix), unix <= 0.2) : "");
        };
        // A page's live-poll timer ticks on while the page is hidden, so after "System 1" and
        // "I/O" have been shown two timers run.
        idleRow(
            "\"System 1\" after start: one live poll",
            [](const FullRun& r) { return r.idleSystem1; }, true);
        idleRow(
            "\"I/O\" after every page: two timers", [](const FullRun& r) { return r.idleIO; },
            true);
        idleRow(
            "\"Event\": two timers, no reads (reference)",
            [](const FullRun& r) { return r.idleEvent; }, false);
        const auto floorRow = [&](const char* what, const std::vector<FloorRun>& floors)
        {
            const auto figure = [&](auto field) {
                return Percent(
                    Median(Collect(floors, [&](const FloorRun& r) { return field(r.idle); })));
            };
            Row(what,
                figure([](const IdleCost& c) { return c.processPercent; }) + ", " +
                    figure([](const IdleCost& c) { return c.unixPercent; }),
                "UI thread " + figure([](const IdleCost& c) { return c.mainPercent; }) +
                    ", Wine server " + figure([](const IdleCost& c) { return c.serverPercent; }),
                "", "");
        };
        floorRow("floor program at rest (reference)", floorRuns);
        floorRow("floor with a 200 ms timer re-armed (reference)", tickingFloorRuns);
        floorRow("floor with two such timers (reference)", twoTimerFloorRuns);
    }

    Section("Footprint (at the end of each run, after every page was shown)");
    {
        const double exe = double(FileSize(paths.program));
        Row("Quorvex_Utility.exe size", Format("%.0f bytes", exe),
            Format("floor exe %lld bytes", FileSize(paths.floor)), "<= 1 MB",
            Verdict(exe > 0, exe <= 1024.0 * 1024.0));
        const auto figures = [&](auto field, double& ours, double& floor)
        {
            ours = Median(Collect(runs, [&](const FullRun& r) { return field(r.footprint); }));
            floor =
                Median(Collect(floorRuns, [&](const FloorRun& r) { return field(r.footprint); }));
        };
        const auto memoryRow = [&](const char* what, auto field)
        {
            double ours, floor;
            figures(field, ours, floor);
            Row(what, Mb(ours),
                "floor " + Mb(floor) + Format(", %+.2f MB", (ours - floor) / (1024.0 * 1024.0)), "",
                "");
        };
        memoryRow("peak working set, as Wine shows it",
                  [](const Footprint& f) { return f.peakWorkingSet; });
        memoryRow("  working set now", [](const Footprint& f) { return f.workingSet; });
        memoryRow("    Wine's Linux-side libraries", [](const Footprint& f)
                  { return f.resident.valid ? f.resident.unixLibraries : NAN; });
        memoryRow("    modules (PE images)",
                  [](const Footprint& f) { return f.resident.valid ? f.resident.images : NAN; });
        memoryRow("    anonymous (heaps, stacks, Wine's own)",
                  [](const Footprint& f) { return f.resident.valid ? f.resident.anonymous : NAN; });
        memoryRow("private bytes: PrivateUsage, as Wine shows it",
                  [](const Footprint& f) { return f.privateUsage; });
        memoryRow("  PagefileUsage", [](const Footprint& f) { return f.pagefileUsage; });
        memoryRow("  committed private regions (VirtualQueryEx)",
                  [](const Footprint& f) { return f.committedPrivate; });
        double ours, floor;
        figures([](const Footprint& f)
                { return f.resident.valid ? f.resident.windowsVisible : NAN; },
                ours, floor);
        Row("working set as Windows would count it (est.)", Mb(ours),
            "floor " + Mb(floor) + Format(", %+.2f MB", (ours - floor) / (1024.0 * 1024.0)),
            "<= 8 MB", Verdict(!std::isnan(ours), ours <= 8 * 1024.0 * 1024.0));
    }

    Section(Format("Alarm path (in-process harness, %s alarms from a foreign thread)",
                   alarms.count("alarm.lines") ? alarms.at("alarm.lines").c_str() : "no")
                .c_str());
    if (alarms.empty())
        Row("the harness did not run", "", "", "", "?");
    else
    {
        const auto alarmRows = [&](const char* what, const std::string& key, bool judged)
        {
            const double rate = Value(alarms, key + ".rate");
            const double median = Value(alarms, key + ".answer_median");
            const double p95 = Value(alarms, key + ".answer_p95");
            Row(what, "", "", "", "");
            Row("  alarms per second, until the last is listed", Format("%.0f", rate),
                Format("slowest round %.0f", Value(alarms, key + ".rate_min")),
                judged ? ">= 20000 lines/s" : "",
                judged ? Verdict(!std::isnan(rate), rate >= 20000) : "");
            Row("  answer to a sent message, median / p95", Format("%.2f / %.2f ms", median, p95),
                Format("worst round's p95 %.2f ms, %.0f answers",
                       Value(alarms, key + ".answer_p95_max"), Value(alarms, key + ".answers")),
                judged ? "p95 <= 50 ms" : "", judged ? Verdict(!std::isnan(p95), p95 <= 50) : "");
        };
        alarmRows("\"Event\" hidden (\"System 1\" shown)", "alarm.hidden", true);
        const double shownLines = Value(alarms, "alarm.shown.lines");
        alarmRows(
            shownLines < Value(alarms, "alarm.lines")
                ? Format("\"Event\" shown (bursts cut at 10 s: %.0f alarms or more)", shownLines)
                      .c_str()
                : "\"Event\" shown",
            "alarm.shown", true);
        alarmRows("\"Event\" shown, alarms without pause for 2 s", "alarm.sustained", true);
        alarmRows("floor: one sent message per alarm to a bare window", "alarm.floor", false);
        Row("at rest: answer, median / p95",
            Format("%.2f / %.2f ms", Value(alarms, "alarm.idle.answer_median"),
                   Value(alarms, "alarm.idle.answer_p95")),
            "", "", "");
        if (alarms.count("alarm.problem") && alarms.at("alarm.problem") != "none")
            problems.push_back("alarm harness: " + alarms.at("alarm.problem"));
    }

    if (comparing || !otherAlarms.empty())
    {
        Section("Compared build, measured in turn with the program in this run");
        std::printf("  %ls\n  %ls\n", options.compare.c_str(), options.compareAlarms.c_str());
        std::printf("\n  %-46s %-20s %-20s %s\n", "measure", "program", "compared build",
                    "compared / program");
        const auto compareRow =
            [](const std::string& what, double ours, double other, const char* unit)
        {
            std::printf(
                "  %-46s %-20s %-20s %s\n", what.c_str(), Format("%.3f %s", ours, unit).c_str(),
                Format("%.3f %s", other, unit).c_str(), Format("%.3f", other / ours).c_str());
        };
        const auto compareRuns = [&](const std::string& what, auto field, const char* unit) {
            compareRow(what, Median(Collect(runs, field)), Median(Collect(otherRuns, field)), unit);
        };
        if (comparing)
        {
            compareRow("start to window visible", Median(ourStarts), Median(otherStarts), "ms");
            compareRow("  ratio to the floor", Median(startRatios), Median(otherRatios), "x");
            compareRuns(
                "start to window visible (full runs)", [](const FullRun& r) { return r.visibleMs; },
                "ms");
            compareRuns(
                "start to first staged read", [](const FullRun& r) { return r.firstReadSeenMs; },
                "ms");
            compareRuns(
                "start to \"System 1\" full", [](const FullRun& r) { return r.fullSeenMs; }, "ms");
            compareRuns(
                "slowest first choice of a tab", [](const FullRun& r) { return r.firstSwitchMs; },
                "ms");
            compareRuns(
                "first to fifth staged read", [](const FullRun& r) { return r.stagedSpanMs; },
                "ms");
            compareRuns(
                "idle CPU, \"System 1\" (ns counters)",
                [](const FullRun& r) { return r.idleSystem1.unixPercent; }, "%");
            compareRuns(
                "  UI thread", [](const FullRun& r) { return r.idleSystem1.mainPercent; }, "%");
            compareRuns(
                "  Wine server meanwhile",
                [](const FullRun& r) { return r.idleSystem1.serverPercent; }, "%");
            compareRuns(
                "idle CPU, \"I/O\" (ns counters)",
                [](const FullRun& r) { return r.idleIO.unixPercent; }, "%");
            compareRuns(
                "  UI thread", [](const FullRun& r) { return r.idleIO.mainPercent; }, "%");
            compareRuns(
                "  Wine server meanwhile", [](const FullRun& r) { return r.idleIO.serverPercent; },
                "%");
            compareRuns(
                "idle CPU, \"Event\" (ns counters)",
                [](const FullRun& r) { return r.idleEvent.unixPercent; }, "%");
            compareRuns(
                "  UI thread", [](const FullRun& r) { return r.idleEvent.mainPercent; }, "%");
            compareRuns(
                "peak working set, as Wine shows it",
                [](const FullRun& r) { return r.footprint.peakWorkingSet / 1048576.0; }, "MB");
            compareRuns(
                "working set as Windows would count it",
                [](const FullRun& r) { return r.footprint.resident.windowsVisible / 1048576.0; },
                "MB");
            const auto spacing = [&](const char* page, bool live, const char* what)
            {
                compareRow(what, SpacingFigures(runs, page, live).median,
                           SpacingFigures(otherRuns, page, live).median, "ms");
            };
            spacing("System 1", false, "\"System 1\" staged spacing, median");
            spacing("System 1", true, "\"System 1\" live-poll spacing, median");
            spacing("I/O", true, "\"I/O\" live-poll spacing, median");
        }
        if (!otherAlarms.empty())
        {
            for (const char* series :
                 {"alarm.hidden", "alarm.shown", "alarm.sustained", "alarm.floor"})
            {
                const std::string key = series;
                compareRow(key + " lines per second", Value(alarms, key + ".rate"),
                           Value(otherAlarms, key + ".rate"), "/s");
                compareRow(key + " answer median", Value(alarms, key + ".answer_median"),
                           Value(otherAlarms, key + ".answer_median"), "ms");
                compareRow(key + " answer p95", Value(alarms, key + ".answer_p95"),
                           Value(otherAlarms, key + ".answer_p95"), "ms");
            }
        }
    }

    std::printf("\nDevice calls (median of 200 each, in the driver's process):");
    for (size_t i = 0; i < perCall.size(); ++i)
        std::printf(" %s %.3f ms%s", kSystem1.staged[i].c_str(), perCall[i],
                    i + 1 < perCall.size() ? "," : "\n");
    if (perCall.empty())
        std::printf(" not measured\n");
    for (const std::string& problem : problems)
        std::printf("Problem: %s\n", problem.c_str());
    std::printf("Benchmark took %.0f s.\n", (NowMs() - benchStart) / 1000.0);
    std::fflush(stdout);
    return problems.empty() ? 0 : 1;
}
