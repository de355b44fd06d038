// The simulated device behind the 42 exports of Quorvex.dll.
#include "Alarms.h"
#include "Flash.h"
#include "Host.h"
#include "Live.h"
#include "Scenario.h"
#include "Settings.h"
#include "Text.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace quorvex_sim
{

namespace
{

// Marked as the simulator's in the first field a technician sees, so that a simulator left beside
// the program on a vehicle can never pass for the device.
constexpr char biosVersion[] = "SIMULATOR";
// Returned by Get_DLL_Version as major and minor.
constexpr int dllMajor = 1;
constexpr int dllMinor = 0;
constexpr int hwVersion = 1; // board "B"
constexpr int dtpVersion = 5;
constexpr int blVersion = 2;
constexpr int mcuRevision = 17;
// Returned by GetPowerType.
constexpr int powerType12V = 3;

// Limits of a 12 V system. An alarm is raised once when its value goes beyond the limit and again
// only after the value has come back inside by the margin, so noise at the limit does not flood.
constexpr int overVoltageMv = 16000;
constexpr int lowerVoltageMv = 9000;
// For example the low-voltage alarm fires below 9000 mV and can fire again only after a reading of
// at least 9200 mV.
constexpr int voltageMarginMv = 200;
// In tenths of a degree, so 700 is 70.0 C and -200 is -20.0 C.
constexpr int overTemperatureTenths = 700;
constexpr int lowerTemperatureTenths = -200;
constexpr int temperatureMarginTenths = 20;
// How often pollAlarms checks the limits, so the alarm thread is woken at least this often.
constexpr uint64_t limitCheckMs = 200;
// The exit code of a process the scenario's die_after ends.
constexpr UINT dieExitCode = 99;

// Bits of the value handed to the alarm callback; the scenario's scripted bits are ORed into the
// same value.
enum AlarmBit
{
    overVoltage = 0x01,
    lowerVoltage = 0x02,
    overTemperature = 0x04,
    lowerTemperature = 0x08,
};

// The one simulated device of this process, created in DllMain and set up on the first call
// through device(). The members listed after the mutex are touched only while it is held, from
// calls and from the alarm thread.
struct Device
{
    // Starts when the Device is built at library load, so all times count from then.
    Stopwatch clock; // the time base of live values and of the call log
    // Makes startUp run exactly once, in whichever thread calls first.
    std::once_flag started;

    // Fixed once started.
    Scenario scenario;
    std::wstring flashFile;
    // Stays invalid when no log was asked for or it could not be opened, and logLine then writes
    // nothing.
    HANDLE callLog = INVALID_HANDLE_VALUE;
    HANDLE turn = nullptr; // one call at a time, across every process that uses this flash file

    // Shared with the alarm thread.
    std::mutex mutex;
    // Loaded from the working file at the start of each memory call and saved after it, so between
    // calls it may lag behind other processes.
    Working working; // as the working file holds it, while a call runs
    bool connected = false;
    AlarmCallback callback = nullptr;
    // Counts GetSupplyVoltage calls, to pick the scenario's next scripted voltage.
    size_t voltageReads = 0;
    // The stop handle from startAlarmThread; non-null exactly while this process has started an
    // alarm thread and not stopped it.
    HANDLE alarmStop = nullptr;
    // A generation number given to each alarm thread, raised at every start and stop, so a poll
    // from an earlier thread no longer matches.
    unsigned alarmRun = 0;
    // The limit bits currently raised, which crossedLimits keeps between checks for its margin
    // rule.
    int raisedLimitAlarms = 0;
    uint64_t nextLimitCheckMs = 0;
    uint64_t nextScriptedAlarmMs = 0;
    // Atomic because perform counts calls after releasing the mutex.
    std::atomic<unsigned> calls = 0;

    // Closes only the two handles; the alarm thread is not stopped here.
    ~Device()
    {
        if (callLog != INVALID_HANDLE_VALUE)
            CloseHandle(callLog);
        if (turn)
            CloseHandle(turn);
    }
};

// Set when the library is attached, and deleted only when it is detached by FreeLibrary.
Device* device_ = nullptr;

void logLine(Device& d, uint64_t atMicroseconds, const std::string& text)
{
    if (d.callLog == INVALID_HANDLE_VALUE)
        return;
    // One write per line on an append handle: lines never interleave and nothing waits in a buffer.
    const std::string line = std::to_string(atMicroseconds) + ' ' + text + "\r\n";
    // Each line begins with the stopwatch time in microseconds, e.g. "1523 Connect() = 1".
    DWORD written = 0;
    WriteFile(d.callLog, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void startUp(Device& d)
{
    std::vector<std::string> complaints;
    // Bad scenario items are left out and each one is reported on standard error.
    d.scenario = parseScenario(toUtf8(environmentVariable(L"QUORVEX_SIM_SCENARIO")), complaints);
    for (const std::string& complaint : complaints)
        report(complaint);

    if (!d.scenario.logPath.empty())
    {
        // Append-only access with every share mode, so several processes can log to one file;
        // OPEN_ALWAYS creates it when missing.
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
        // Without a flash path, turn stays null, no files are touched and Turn never waits.
        d.working.settings = factorySettings(); // a device of this process alone
        return;
    }
    // Once a process: the device's files are saved on every change.
    removeStaleTemporaries(d.flashFile);
    // The working file can leave temporaries of its own, so its path is cleaned as well.
    removeStaleTemporaries(workingPath(d.flashFile));
    // Named after the flash file, which is the device, however its path is spelled and whichever
    // logon session (a service's too) the process is in; a name may hold no backslash.
    wchar_t full[MAX_PATH] = {};
    // The full path makes relative and absolute spellings of one file give one name; a path that
    // does not fit in MAX_PATH is used as given.
    const DWORD length = GetFullPathNameW(d.flashFile.c_str(), MAX_PATH, full, nullptr);
    const std::wstring path = length > 0 && length < MAX_PATH ? full : d.flashFile;
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : path)
        hash = (hash ^ static_cast<uint64_t>(towupper(c == L'/' ? L'\\' : c))) * 1099511628211ull;
    wchar_t name[64];
    swprintf(name, 64, L"Global\\Quorvex.dll simulator %016llx",
             static_cast<unsigned long long>(hash));
    // When another process made the mutex first, this opens the same one; if the call fails, turn
    // stays null and calls are not serialised across processes.
    d.turn = CreateMutexW(nullptr, FALSE, name);
}

Device& device()
{
    // device_ is set in DllMain before any export can be called, and call_once makes concurrent
    // first calls wait until startUp has finished.
    std::call_once(device_->started, startUp, std::ref(*device_));
    return *device_;
}

int currentMillivolts(const Device& d, uint64_t ms)
{
    const std::vector<int>& script = d.scenario.voltageScript;
    if (script.empty())
        return liveSupplyMillivolts(ms);
    // The value the last read returned, or the first one before any read.
    const size_t last = d.voltageReads == 0 ? 0 : d.voltageReads - 1;
    return script[std::min(last, script.size() - 1)];
}

int currentTemperatureTenths(const Device& d, uint64_t ms)
{
    // A scripted temperature is given in whole degrees and turned into tenths here.
    return d.scenario.temperatureC ? *d.scenario.temperatureC * 10 : liveTemperatureTenths(ms);
}

// Bits of limits newly crossed since the last check.
int crossedLimits(Device& d, uint64_t ms)
{
    const int mv = currentMillivolts(d, ms);
    const int tenths = currentTemperatureTenths(d, ms);
    // holding collects the bits that are raised after this check: beyond the limit now, or raised
    // before and not yet back inside by the margin.
    int holding = 0;
    auto judge = [&](int bit, bool beyond, bool backInside)
    {
        if (beyond || ((d.raisedLimitAlarms & bit) && !backInside))
            holding |= bit;
    };
    judge(overVoltage, mv > overVoltageMv, mv <= overVoltageMv - voltageMarginMv);
    judge(lowerVoltage, mv < lowerVoltageMv, mv >= lowerVoltageMv + voltageMarginMv);
    judge(overTemperature, tenths > overTemperatureTenths,
          tenths <= overTemperatureTenths - temperatureMarginTenths);
    judge(lowerTemperature, tenths < lowerTemperatureTenths,
          tenths >= lowerTemperatureTenths + temperatureMarginTenths);
    // Only bits that were not raised before are reported. For example, with low voltage raised and
    // 9100 mV, the bit stays held (9100 < 9200) and nothing new fires.
    const int fresh = holding & ~d.raisedLimitAlarms;
    d.raisedLimitAlarms = holding;
    return fresh;
}

AlarmStep pollAlarms(unsigned run)
{
    Device& d = *device_;
    std::lock_guard lock(d.mutex);
    // A poll from a thread whose run is no longer current, or after the stop handle was cleared,
    // gets a step with true first and no callback or bits.
    if (run != d.alarmRun || !d.alarmStop)
        return {true, nullptr, 0, 0};

    const uint64_t now = d.clock.milliseconds();
    int bits = 0;
    if (now >= d.nextLimitCheckMs)
    {
        bits |= crossedLimits(d, now);
        d.nextLimitCheckMs = now + limitCheckMs;
    }
    // The thread sleeps until whichever comes first, the next limit check or the next scripted
    // alarm.
    uint64_t next = d.nextLimitCheckMs;
    if (d.scenario.alarmPeriodMs > 0)
    {
        const uint64_t period = static_cast<uint64_t>(d.scenario.alarmPeriodMs);
        if (now >= d.nextScriptedAlarmMs)
        {
            bits |= d.scenario.alarmBits;
            // Scheduled from the previous due time, not from now, so a 500 ms period keeps its
            // pace.
            d.nextScriptedAlarmMs += period;
            if (d.nextScriptedAlarmMs <= now) // fell behind, e.g. a callback that blocked
                d.nextScriptedAlarmMs = now + period;
        }
        next = std::min(next, d.nextScriptedAlarmMs);
    }
    if (bits != 0)
        logLine(d, d.clock.microseconds(), "AlarmCallback(" + std::to_string(bits) + ")");
    // The callback is handed back with the bits instead of being called here, where the mutex is
    // held; the delay runs from now to the next due time.
    return {false, d.callback, bits, static_cast<DWORD>(next - now)};
}

// The thread runs while someone listens to a connected device. Called with the mutex held.
void updateAlarmThread(Device& d)
{
    // Connect, Disconnect and registering a callback each call this, since any of them can change
    // whether a thread is wanted.
    const bool wanted = d.connected && d.callback != nullptr;
    if (wanted && !d.alarmStop)
    {
        ++d.alarmRun;
        const uint64_t now = d.clock.milliseconds();
        // Starting with no raised bits means a value that is already beyond a limit fires again;
        // the first limit check is due at once, the first scripted alarm one period later.
        d.raisedLimitAlarms = 0;
        d.nextLimitCheckMs = now;
        d.nextScriptedAlarmMs = now + static_cast<uint64_t>(d.scenario.alarmPeriodMs);
        d.alarmStop = startAlarmThread(pollAlarms, d.alarmRun);
    }
    else if (!wanted && d.alarmStop)
    {
        stopAlarmThread(d.alarmStop);
        d.alarmStop = nullptr;
        // Also raised after the stop, so a late poll from the stopped thread is told to end.
        ++d.alarmRun;
    }
}

void appendValue(std::string& text, int value)
{
    // Builds the comma-separated lists of the call log, e.g. "1, 0".
    text += (text.empty() ? "" : ", ") + std::to_string(value);
}

std::string list(std::initializer_list<int> values)
{
    std::string text;
    for (int value : values)
        appendValue(text, value);
    return text;
}

enum class Needs
{
    // The call works even when not connected.
    nothing,
    // Refused with 0 while not connected.
    connection,
    memory, // the connection, and the working settings and clock
};

// The device's turn for one call: calls from every process that loads the library are served one
// at a time, as the controller serves one command at a time.
class Turn
{
public:
    // A null handle means no other process shares this device, and nothing is waited for.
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
template <typename Body> int withMemory(Device& d, std::string& outputs, Body body)
{
    // Without a flash file, the body works only on the in-memory settings of this process.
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
    // The body runs on settings just loaded from the file, so changes that other processes made
    // since the last call are seen. The result is saved when it changed, or on the first call
    // after switch-on, so that later calls find the working file.
    int result = body(d, outputs);
    // A value the device could not keep was not set.
    if ((switchedOn || d.working != *before) && !saveWorking(d.flashFile, d.working))
    {
        report("working file \"" + toUtf8(workingPath(d.flashFile)) + "\" cannot be written");
        // Rolled back in memory, and the call reports failure with no outputs in the log.
        d.working = *before;
        result = 0;
        outputs.clear();
    }
    return result;
}

// Every operation goes through here: the device's turn, latency, injected failures, the
// connection rule, the working settings, the lock and the call log. The body fills `outputs` with
// what it wrote, for the log.
template <typename Body>
int perform(const char* name, Needs needs, const std::string& arguments, Body body)
{
    Device& d = device();
    // Taken before waiting for the turn and the latency, so the log shows when the call was made.
    const uint64_t calledAt = d.clock.microseconds();
    Turn turn(d.turn);
    // The latency is spent while holding the turn, so calls from other processes wait for it too.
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
        // An injected failure refuses the call by name, Connect included, and the body never runs;
        // refused calls return 0 and are still logged and counted.
        const bool refused =
            d.scenario.failing.contains(name) || (needs != Needs::nothing && !d.connected);
        if (!refused)
            result = needs == Needs::memory ? withMemory(d, outputs, body) : body(d, outputs);
    }
    // Written after the mutex is released, as "name(arguments) = result -> outputs". The die_after
    // count runs after the log line, across all calls, refused ones too; when it ends the process
    // the turn is still held, and the next waiter gets WAIT_ABANDONED, which Turn accepts.
    logLine(d, calledAt,
            std::string(name) + '(' + arguments + ") = " + std::to_string(result) +
                (outputs.empty() ? "" : " -> " + outputs));
    // A process killed at an exact point: the call has taken effect, the program never learns it.
    if (d.scenario.dieAfterCall > 0 && ++d.calls == static_cast<unsigned>(d.scenario.dieAfterCall))
        TerminateProcess(GetCurrentProcess(), dieExitCode);
    return result;
}

// Where a read puts one setting.
struct Reading
{
    // A null pointer here fails the whole read.
    int* out;
    int Settings::*member;
};

// Nothing is written unless every output is there.
int getSettings(const char* name, std::initializer_list<Reading> readings)
{
    return perform(name, Needs::memory, "",
                   [&](Device& d, std::string& outputs)
                   {
                       // Every pointer is checked before any is written, so a failed read leaves
                       // all outputs alone.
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
    // The values are logged in the order the caller passed them.
    std::string arguments;
    for (const Assignment& a : values)
        appendValue(arguments, a.value);
    return perform(name, Needs::memory, arguments,
                   [&](Device& d, std::string&)
                   { return assign(d.working.settings, values) ? 1 : 0; });
}

int getConstant(const char* name, int* value, int constant)
{
    // Needs only the connection: the constant never comes from the working file.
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

} // namespace

} // namespace quorvex_sim

using namespace quorvex_sim;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason)
    {
    case DLL_PROCESS_ATTACH:
        // The library has no per-thread work, so thread attach and detach calls are switched off.
        DisableThreadLibraryCalls(instance);
        // With nothrow new a failed allocation makes the load fail instead of throwing out of
        // DllMain; the Device constructor only starts the stopwatch, and files and environment are
        // read on the first call.
        device_ = new (std::nothrow) Device();
        return device_ != nullptr;
    case DLL_PROCESS_DETACH:
        // At process exit other threads are already gone, possibly mid-lock: leave everything.
        if (reserved == nullptr)
        {
            // Reached only on FreeLibrary, when reserved is null; process exit leaves the Device
            // in place.
            delete device_;
            device_ = nullptr;
        }
        break;
    default:
        break;
    }
    return TRUE;
}

extern "C"
{

    int QUORVEX_CALL Connect(void)
    {
        return perform("Connect", Needs::nothing, "",
                       [](Device& d, std::string&)
                       {
                           // A scenario with connect=fail returns 0 and stays disconnected.
                           if (d.scenario.connectFails)
                               return 0;
                           d.connected = true;
                           // Starts the alarm thread when a callback was registered before
                           // connecting.
                           updateAlarmThread(d);
                           return 1;
                       });
    }

    int QUORVEX_CALL Disconnect(void)
    {
        // Needs the connection, so disconnecting twice returns 0 the second time.
        return perform("Disconnect", Needs::connection, "",
                       [](Device& d, std::string&)
                       {
                           d.connected = false;
                           updateAlarmThread(d);
                           return 1;
                       });
    }

    int QUORVEX_CALL Get_DLL_Version(int* major, int* minor)
    {
        return perform("Get_DLL_Version", Needs::nothing, "",
                       [&](Device&, std::string& outputs)
                       {
                           // Both pointers are checked before either is written.
                           if (!major || !minor)
                               return 0;
                           *major = dllMajor;
                           *minor = dllMinor;
                           outputs = list({dllMajor, dllMinor});
                           return 1;
                       });
    }

    int QUORVEX_CALL GetHWVersion(int* v)
    {
        return getConstant("GetHWVersion", v, hwVersion);
    }
    int QUORVEX_CALL GetDTPVersion(int* v)
    {
        return getConstant("GetDTPVersion", v, dtpVersion);
    }
    int QUORVEX_CALL GetBLVersion(int* v)
    {
        return getConstant("GetBLVersion", v, blVersion);
    }
    int QUORVEX_CALL GetMCUVersion(int* revision)
    {
        return getConstant("GetMCUVersion", revision, mcuRevision);
    }
    int QUORVEX_CALL GetPowerType(int* type)
    {
        return getConstant("GetPowerType", type, powerType12V);
    }

    int QUORVEX_CALL SetLoadDefault(void)
    {
        return perform("SetLoadDefault", Needs::memory, "",
                       [](Device& d, std::string&)
                       {
                           // Only the working settings go back to factory values; the flash file
                           // is untouched until SetFlashUpdate.
                           d.working.settings = factorySettings();
                           return 1;
                       });
    }

    int QUORVEX_CALL SetFlashUpdate(void)
    {
        return perform("SetFlashUpdate", Needs::memory, "",
                       [](Device& d, std::string&)
                       { return saveFlash(d.flashFile, d.working.settings) ? 1 : 0; });
    }

    bool QUORVEX_CALL Get_BIOS_Version(char* buffer, int size)
    {
        // Needs no connection; the buffer size is logged as the argument.
        return perform("Get_BIOS_Version", Needs::nothing, list({size}),
                       [&](Device&, std::string& outputs)
                       {
                           if (!buffer || size <= 0)
                               return 0;
                           // A short buffer gets the start of the text, still terminated.
                           const size_t length =
                               std::min(std::strlen(biosVersion), static_cast<size_t>(size) - 1);
                           // For example size 4 gets "SIM" and its terminator.
                           std::memcpy(buffer, biosVersion, length);
                           buffer[length] = '\0';
                           outputs = '"' + std::string(buffer, length) + '"';
                           return 1;
                       }) == 1;
    }

    int QUORVEX_CALL GetIgnitionStatus(int* on)
    {
        return perform("GetIgnitionStatus", Needs::connection, "",
                       [&](Device& d, std::string& outputs)
                       {
                           if (!on)
                               return 0;
                           *on = d.scenario.ignitionOff ? 0 : 1;
                           outputs = list({*on});
                           return 1;
                       });
    }

    int QUORVEX_CALL GetSupplyVoltage(int* millivolts)
    {
        return perform("GetSupplyVoltage", Needs::connection, "",
                       [&](Device& d, std::string& outputs)
                       {
                           if (!millivolts)
                               return 0;
                           // Counted before reading, so the first read returns the script's first
                           // value.
                           ++d.voltageReads;
                           *millivolts = currentMillivolts(d, d.clock.milliseconds());
                           outputs = list({*millivolts});
                           return 1;
                       });
    }

    int QUORVEX_CALL GetStartupShutdownOption(int* option)
    {
        return getSettings("GetStartupShutdownOption", {{option, &Settings::startupShutdown}});
    }

    int QUORVEX_CALL SetStartupShutdownOption(int option)
    {
        return setSettings("SetStartupShutdownOption", {{&Settings::startupShutdown, option}});
    }

    int QUORVEX_CALL GetDelayTimeOption(int* offTime, int* onTime, int* offEnable, int* onEnable)
    {
        return getSettings("GetDelayTimeOption", {{offTime, &Settings::delayOffTime},
                                                  {onTime, &Settings::delayOnTime},
                                                  {offEnable, &Settings::powerOffDelay},
                                                  {onEnable, &Settings::powerOnDelay}});
    }

    // Note the order: it differs from GetDelayTimeOption's.
    int QUORVEX_CALL SetDelayTimeOption(int offTime, int offEnable, int onTime, int onEnable)
    {
        // The table follows the parameter order, so the log lists the values as they were passed.
        return setSettings("SetDelayTimeOption", {{&Settings::delayOffTime, offTime},
                                                  {&Settings::powerOffDelay, offEnable},
                                                  {&Settings::delayOnTime, onTime},
                                                  {&Settings::powerOnDelay, onEnable}});
    }

    int QUORVEX_CALL GetRTCStatus(int* enable)
    {
        return getSettings("GetRTCStatus", {{enable, &Settings::rtcWakeUp}});
    }

    int QUORVEX_CALL SetRTCControl(int enable)
    {
        return setSettings("SetRTCControl", {{&Settings::rtcWakeUp, enable}});
    }

    int QUORVEX_CALL SetRTCTimer(int hour, int minute, int second)
    {
        return perform(
            "SetRTCTimer", Needs::memory, list({hour, minute, second}),
            [&](Device& d, std::string&)
            {
                // The clock time is not a table setting, so its range is checked here.
                if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
                    return 0;
                FILETIME now = {};
                GetSystemTimeAsFileTime(&now);
                // Seconds since midnight: 13:05:30 gives 47130.
                d.working.clockSeconds = hour * 3600 + minute * 60 + second;
                // The two halves of the system time form one 64-bit count, stored with the clock
                // time it was set to.
                d.working.clockSetAt = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
                return 1;
            });
    }

    int QUORVEX_CALL GetAlarmTimer(int* hour, int* minute, int* second)
    {
        return getSettings("GetAlarmTimer", {{hour, &Settings::alarmHour},
                                             {minute, &Settings::alarmMinute},
                                             {second, &Settings::alarmSecond}});
    }

    int QUORVEX_CALL SetAlarmTimer(int hour, int minute, int second)
    {
        return setSettings("SetAlarmTimer", {{&Settings::alarmHour, hour},
                                             {&Settings::alarmMinute, minute},
                                             {&Settings::alarmSecond, second}});
    }

    int QUORVEX_CALL GetGPOStatus(int* g1, int* g2, int* g3, int* g4)
    {
        return getSettings("GetGPOStatus", {{g1, &Settings::gpo1},
                                            {g2, &Settings::gpo2},
                                            {g3, &Settings::gpo3},
                                            {g4, &Settings::gpo4}});
    }

    int QUORVEX_CALL SetGPOControl(int g1, int g2, int g3, int g4)
    {
        return setSettings("SetGPOControl", {{&Settings::gpo1, g1},
                                             {&Settings::gpo2, g2},
                                             {&Settings::gpo3, g3},
                                             {&Settings::gpo4, g4}});
    }

    int QUORVEX_CALL GetGPIStatus(int* i1, int* i2, int* i3, int* i4, int* i5)
    {
        return perform("GetGPIStatus", Needs::connection, "",
                       [&](Device& d, std::string& outputs)
                       {
                           int* inputs[] = {i1, i2, i3, i4, i5};
                           // Any null pointer fails the whole call before any input is written.
                           if (std::find(std::begin(inputs), std::end(inputs), nullptr) !=
                               std::end(inputs))
                               return 0;
                           // All five inputs are read at the same moment.
                           const uint64_t now = d.clock.milliseconds();
                           for (int i = 0; i < 5; ++i)
                               *inputs[i] = liveInputLevel(now, i);
                           outputs = list({*i1, *i2, *i3, *i4, *i5});
                           return 1;
                       });
    }

    int QUORVEX_CALL GetWakeOnLanStatus(int* e)
    {
        return getSettings("GetWakeOnLanStatus", {{e, &Settings::wakeOnLan}});
    }

    int QUORVEX_CALL SetWakeOnLanControl(int e)
    {
        return setSettings("SetWakeOnLanControl", {{&Settings::wakeOnLan, e}});
    }

    int QUORVEX_CALL GetProgramLEDStatus(int* on)
    {
        return getSettings("GetProgramLEDStatus", {{on, &Settings::programLed}});
    }

    int QUORVEX_CALL SetProgramLEDControl(int on)
    {
        return setSettings("SetProgramLEDControl", {{&Settings::programLed, on}});
    }

    int QUORVEX_CALL GetExternal12VStatus(int* e)
    {
        return getSettings("GetExternal12VStatus", {{e, &Settings::external12V}});
    }

    int QUORVEX_CALL SetExternal12VControl(int e)
    {
        return setSettings("SetExternal12VControl", {{&Settings::external12V, e}});
    }

    int QUORVEX_CALL GetWWANStatus(int* wwan, int* wakeup)
    {
        return getSettings("GetWWANStatus",
                           {{wwan, &Settings::wwan}, {wakeup, &Settings::wwanWakeup}});
    }

    int QUORVEX_CALL SetWWANControl(int wwan, int wakeup)
    {
        return setSettings("SetWWANControl",
                           {{&Settings::wwan, wwan}, {&Settings::wwanWakeup, wakeup}});
    }

    int QUORVEX_CALL GetWiFiStatus(int* cn4, int* cn7, int* third, int* fourth)
    {
        return getSettings("GetWiFiStatus", {{cn4, &Settings::wifiCn4},
                                             {cn7, &Settings::wifiCn7},
                                             {third, &Settings::wifiThird},
                                             {fourth, &Settings::wifiFourth}});
    }

    int QUORVEX_CALL SetWiFiControl(int cn4, int cn7, int third, int fourth)
    {
        return setSettings("SetWiFiControl", {{&Settings::wifiCn4, cn4},
                                              {&Settings::wifiCn7, cn7},
                                              {&Settings::wifiThird, third},
                                              {&Settings::wifiFourth, fourth}});
    }

    int QUORVEX_CALL GetSIMCardStatus(int* sim)
    {
        return getSettings("GetSIMCardStatus", {{sim, &Settings::simCard}});
    }

    int QUORVEX_CALL SetSIMCardSelect(int sim)
    {
        return setSettings("SetSIMCardSelect", {{&Settings::simCard, sim}});
    }

    int QUORVEX_CALL GetBTStatus(int* e)
    {
        return getSettings("GetBTStatus", {{e, &Settings::bluetooth}});
    }

    int QUORVEX_CALL SetBTControl(int e)
    {
        return setSettings("SetBTControl", {{&Settings::bluetooth, e}});
    }

    int QUORVEX_CALL GetGPSStatus(int* e)
    {
        return getSettings("GetGPSStatus", {{e, &Settings::gps}});
    }

    int QUORVEX_CALL SetGPSControl(int e)
    {
        return setSettings("SetGPSControl", {{&Settings::gps, e}});
    }

    int QUORVEX_CALL RegisterSystemAlarmCallBackFunction(AlarmCallback callback)
    {
        // Needs no connection, so a callback can be registered before Connect; null unregisters it
        // and stops a running thread. The log shows only "callback" or "null".
        return perform("RegisterSystemAlarmCallBackFunction", Needs::nothing,
                       callback ? "callback" : "null",
                       [&](Device& d, std::string&)
                       {
                           d.callback = callback;
                           updateAlarmThread(d);
                           return 1;
                       });
    }

} // extern "C"
