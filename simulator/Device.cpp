#include "Device.h"

#include "Text.h"

#include <vector>

namespace quorvex_sim
{

Device* device_ = nullptr;

namespace
{
// The exit code of a process the scenario's die_after ends.
constexpr UINT dieExitCode = 99;

// The device's turn for one call: calls from every process that loads the library are served one
// at a time, as the controller serves one command at a time.
class Turn
{
public:
    explicit Turn(HANDLE mutex) : mutex_(mutex)
    {
        // WAIT_ABANDONED: a process ended in the middle of a call; the device goes on.
        if (mutex_)
            WaitForSingleObject(mutex_, INFINITE);
    }
    ~Turn()
    {
        if (mutex_)
            ReleaseMutex(mutex_);
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    HANDLE mutex_;
};

// Runs body on the working settings as every process sees them, and keeps what it changed.
int withMemory(Device& d, std::string& outputs,
               const std::function<int(Device&, std::string&)>& body)
{
    if (d.flashFile.empty())
        return body(d, outputs);
    bool switchedOn = false;
    std::vector<std::string> complaints;
    const std::optional<Working> before = loadWorking(d.flashFile, switchedOn, complaints);
    for (const std::string& complaint : complaints)
        report((switchedOn ? "flash file \"" + toUtf8(d.flashFile)
                           : "working file \"" + toUtf8(workingPath(d.flashFile))) +
               "\": " + complaint);
    // The device's memory cannot be told: the call fails rather than start from flash.
    if (!before)
        return 0;
    d.working = *before;
    int result = body(d, outputs);
    // A value the device could not keep was not set.
    if ((switchedOn || d.working != *before) && !saveWorking(d.flashFile, d.working))
    {
        report("working file \"" + toUtf8(workingPath(d.flashFile)) + "\" cannot be written");
        d.working = *before;
        result = 0;
        outputs.clear();
    }
    return result;
}

void startUp(Device& d)
{
    std::vector<std::string> complaints;
    d.scenario = parseScenario(toUtf8(environmentVariable(L"QUORVEX_SIM_SCENARIO")), complaints);
    for (const std::string& complaint : complaints)
        report(complaint);

    if (!d.scenario.logPath.empty())
    {
        d.callLog = CreateFileW(d.scenario.logPath.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (d.callLog == INVALID_HANDLE_VALUE)
            report("cannot open the call log \"" + toUtf8(d.scenario.logPath) + "\" (error " +
                   std::to_string(GetLastError()) + ")");
    }

    d.flashFile = flashPath();
    if (d.flashFile.empty())
    {
        d.working.settings = factorySettings(); // a device of this process alone
        return;
    }
    // Once a process: the device's files are saved on every change.
    removeStaleTemporaries(d.flashFile);
    removeStaleTemporaries(workingPath(d.flashFile));
    // Named after the flash file, which is the device, however its path is spelled and whichever
    // logon session (a service's too) the process is in; a name may hold no backslash.
    wchar_t full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameW(d.flashFile.c_str(), MAX_PATH, full, nullptr);
    const std::wstring path = length > 0 && length < MAX_PATH ? full : d.flashFile;
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : path)
        hash = (hash ^ static_cast<uint64_t>(towupper(c == L'/' ? L'\\' : c))) * 1099511628211ull;
    wchar_t name[64];
    swprintf(name, 64, L"Global\\Quorvex.dll simulator %016llx",
             static_cast<unsigned long long>(hash));
    d.turn = CreateMutexW(nullptr, FALSE, name);
}

} // namespace

void logLine(Device& d, uint64_t atMicroseconds, const std::string& text)
{
    if (d.callLog == INVALID_HANDLE_VALUE)
        return;
    // One write per line on an append handle: lines never interleave and nothing waits in a buffer.
    const std::string line = std::to_string(atMicroseconds) + ' ' + text + "\r\n";
    DWORD written = 0;
    WriteFile(d.callLog, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

Device& device()
{
    std::call_once(device_->started, startUp, std::ref(*device_));
    return *device_;
}

int perform(const char* name, Needs needs, const std::string& arguments,
            const std::function<int(Device&, std::string&)>& body)
{
    Device& d = device();
    const uint64_t calledAt = d.clock.microseconds();
    Turn turn(d.turn);
    if (d.scenario.latencyMs > 0)
    {
        // Sleep may wake a little early by the tick count: a call takes at least its latency.
        const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(d.scenario.latencyMs);
        for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64())
            Sleep(static_cast<DWORD>(until - now));
    }
    std::string outputs;
    int result = 0;
    {
        std::lock_guard lock(d.mutex);
        const bool refused =
            d.scenario.failing.contains(name) || (needs != Needs::nothing && !d.connected);
        if (!refused)
            result = needs == Needs::memory ? withMemory(d, outputs, body) : body(d, outputs);
    }
    logLine(d, calledAt,
            std::string(name) + '(' + arguments + ") = " + std::to_string(result) +
                (outputs.empty() ? "" : " -> " + outputs));
    // A process killed at an exact point: the call has taken effect, the program never learns it.
    if (d.scenario.dieAfterCall > 0 && ++d.calls == static_cast<unsigned>(d.scenario.dieAfterCall))
        TerminateProcess(GetCurrentProcess(), dieExitCode);
    return result;
}

void appendValue(std::string& text, int value)
{
    text += (text.empty() ? "" : ", ") + std::to_string(value);
}

std::string list(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        appendValue(text, value);
    return text;
}

int getSettings(const char* name, std::initializer_list<Reading> readings)
{
    return perform(name, Needs::memory, "",
                   [&](Device& d, std::string& outputs)
                   {
                       for (const Reading& r : readings)
                           if (!r.out)
                               return 0;
                       for (const Reading& r : readings)
                       {
                           *r.out = d.working.settings.*r.member;
                           appendValue(outputs, *r.out);
                       }
                       return 1;
                   });
}

int setSettings(const char* name, std::initializer_list<Assignment> values)
{
    std::string arguments;
    for (const Assignment& a : values)
        appendValue(arguments, a.value);
    return perform(name, Needs::memory, arguments,
                   [&](Device& d, std::string&)
                   { return assign(d.working.settings, values) ? 1 : 0; });
}

int getConstant(const char* name, int* value, int constant)
{
    return perform(name, Needs::connection, "",
                   [&](Device&, std::string& outputs)
                   {
                       if (!value)
                           return 0;
                       *value = constant;
                       outputs = list({constant});
                       return 1;
                   });
}

} // namespace quorvex_sim
