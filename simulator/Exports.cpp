// The 42 exports of Quorvex.dll, each one operation of the simulated device.
#include "Device.h"

#include "Live.h"
#include "Text.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <type_traits>

#include "device/QuorvexOperations.h"

using namespace quorvex_sim;

// Only allocates the Device; the scenario, call log, files and cross-process mutex are set up
// later by device(), through call_once on the first export call.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason)
    {
    case DLL_PROCESS_ATTACH:
        // With no thread attach or detach notifications, the alarm thread's start and exit never
        // enter DllMain.
        DisableThreadLibraryCalls(instance);
        // If the allocation fails, attach returns FALSE and the load fails, so no export can reach
        // a null device_.
        device_ = new (std::nothrow) Device();
        return device_ != nullptr;
    // On FreeLibrary, reserved is null and the Device is destroyed, closing the call log and the
    // turn mutex. While an alarm thread runs it holds its own module reference, so this cannot
    // happen under it.
    case DLL_PROCESS_DETACH:
        // At process exit other threads are already gone, possibly mid-lock: leave everything.
        if (reserved == nullptr)
        {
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

    // Needs::nothing lets Connect run while disconnected. With the scenario's connectFails it
    // returns 0 and changes nothing. The body runs with d.mutex held, as updateAlarmThread
    // requires. A second Connect keeps connected true and starts no second thread, since alarmStop
    // is already set.
    int QUORVEX_CALL Connect(void)
    {
        return perform("Connect", Needs::nothing, "",
                       [](Device& d, std::string&)
                       {
                           // A failed Connect leaves connected false, so every Needs::connection
                           // or Needs::memory call after it is refused with 0.
                           if (d.scenario.connectFails)
                               return 0;
                           d.connected = true;
                           updateAlarmThread(d);
                           return 1;
                       });
    }

    // Needs::connection makes a Disconnect on a disconnected device return 0 without running the
    // body.
    int QUORVEX_CALL Disconnect(void)
    {
        return perform("Disconnect", Needs::connection, "",
                       [](Device& d, std::string&)
                       {
                           d.connected = false;
                           // Stops the alarm thread without waiting and bumps alarmRun, so a poll
                           // already under way ends the thread before it calls back again.
                           updateAlarmThread(d);
                           return 1;
                       });
    }

    // Needs::nothing makes the version readable before Connect. The call log shows it as "1, 0".
    int QUORVEX_CALL Get_DLL_Version(int* major, int* minor)
    {
        return perform("Get_DLL_Version", Needs::nothing, "",
                       [&](Device&, std::string& outputs)
                       {
                           // Both pointers are checked before either is written, so a half-filled
                           // result never happens.
                           if (!major || !minor)
                               return 0;
                           *major = dllMajor;
                           *minor = dllMinor;
                           outputs = list({dllMajor, dllMinor});
                           return 1;
                       });
    }

    // Through getConstant these take Needs::connection, and a null pointer gives 0. With
    // GetHWVersion, for example, the log line reads "GetHWVersion() = 1 -> 1".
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

    // Only the working settings change, and withMemory saves them to the working file. The flash
    // keeps the old values until SetFlashUpdate.
    int QUORVEX_CALL SetLoadDefault(void)
    {
        return perform("SetLoadDefault", Needs::memory, "",
                       [](Device& d, std::string&)
                       {
                           d.working.settings = factorySettings();
                           return 1;
                       });
    }

    int QUORVEX_CALL SetFlashUpdate(void)
    {
        // Copies the working settings into the flash file; a failed save returns 0.
        return perform("SetFlashUpdate", Needs::memory, "",
                       [](Device& d, std::string&)
                       { return saveFlash(d.flashFile, d.working.settings) ? 1 : 0; });
    }

    // The only export returning bool, so perform's int result is compared with 1. The buffer size
    // is logged as the argument.
    bool QUORVEX_CALL Get_BIOS_Version(char* buffer, int size)
    {
        return perform("Get_BIOS_Version", Needs::nothing, list({size}),
                       [&](Device&, std::string& outputs)
                       {
                           // Nothing is written to the buffer when it is null or has no room even
                           // for the terminator.
                           if (!buffer || size <= 0)
                               return 0;
                           // A short buffer gets the start of the text, still terminated.
                           const size_t length =
                               std::min(std::strlen(biosVersion), static_cast<size_t>(size) - 1);
                           // With size 4, length is min(9, 3) = 3 and the buffer gets "SIM" and a
                           // terminator. With size 1 it gets only the terminator.
                           std::memcpy(buffer, biosVersion, length);
                           buffer[length] = '\0';
                           outputs = '"' + std::string(buffer, length) + '"';
                           return 1;
                       }) == 1;
    }

    // The ignition comes from the scenario's ignitionOff flag, not from the settings, so no Set
    // call can change it.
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
                           // The count goes up before the read because currentMillivolts returns
                           // script[voltageReads - 1]. With the script {12000, 8500}, reads one to
                           // three return 12000, 8500 and 8500, since the last entry holds. The
                           // alarm thread uses the same index, so it judges the value the program
                           // last saw.
                           ++d.voltageReads;
                           *millivolts = currentMillivolts(d, d.clock.milliseconds());
                           outputs = list({*millivolts});
                           return 1;
                       });
    }

    int QUORVEX_CALL GetStartupShutdownOption(int* option)
    {
        // Needs::memory: the value comes from the working settings as the working file holds them,
        // so every process that shares the flash file reads the same value.
        return getSettings("GetStartupShutdownOption", {{option, &Settings::startupShutdown}});
    }

    int QUORVEX_CALL SetStartupShutdownOption(int option)
    {
        return setSettings("SetStartupShutdownOption", {{&Settings::startupShutdown, option}});
    }

    int QUORVEX_CALL GetDelayTimeOption(int* offTime, int* onTime, int* offEnable, int* onEnable)
    {
        // The outputs are filled in parameter order: off time, on time, off enable, on enable.
        return getSettings("GetDelayTimeOption", {{offTime, &Settings::delayOffTime},
                                                  {onTime, &Settings::delayOnTime},
                                                  {offEnable, &Settings::powerOffDelay},
                                                  {onEnable, &Settings::powerOnDelay}});
    }

    // Note the order: it differs from GetDelayTimeOption's.
    int QUORVEX_CALL SetDelayTimeOption(int offTime, int offEnable, int onTime, int onEnable)
    {
        // Each value is paired with its member by name, so the swapped parameter order still lands
        // each value in the right field. The log shows the arguments in call order.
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
                // A rejected time returns 0 before working changes, so withMemory finds nothing to
                // save.
                if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
                    return 0;
                FILETIME now = {};
                GetSystemTimeAsFileTime(&now);
                // The time of day is kept as seconds since midnight, so 13:05:30 gives 46800 + 300
                // + 30 = 47130.
                d.working.clockSeconds = hour * 3600 + minute * 60 + second;
                // Joins the two halves of the FILETIME into one 64-bit count of 100 ns ticks, for
                // the moment the clock was set.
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
        // The output levels are stored settings, unlike the inputs of GetGPIStatus.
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
                           // All five pointers are checked before any is written.
                           int* inputs[] = {i1, i2, i3, i4, i5};
                           if (std::find(std::begin(inputs), std::end(inputs), nullptr) !=
                               std::end(inputs))
                               return 0;
                           // One timestamp for all five inputs, so they are read at the same
                           // instant.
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
        // Needs::nothing allows a callback to be registered before Connect; Connect then starts
        // the thread. The log shows only whether the pointer is null.
        return perform("RegisterSystemAlarmCallBackFunction", Needs::nothing,
                       callback ? "callback" : "null",
                       [&](Device& d, std::string&)
                       {
                           // A new callback takes effect at the thread's next wake, since
                           // pollAlarms reads d.callback under the lock. A null callback stops the
                           // thread.
                           d.callback = callback;
                           updateAlarmThread(d);
                           return 1;
                       });
    }

} // extern "C"

// Each export has the type the program calls it with.
using SystemAlarmCallBackProc = AlarmCallback;
// Expands to one static_assert per operation in QUORVEX_OPERATIONS, so the build fails if any
// export's type differs from the list. SystemAlarmCallBackProc is declared above it so the list's
// parameter types resolve.
#define QUORVEX_SAME_TYPE(result, name, parameters, arguments)                                     \
    static_assert(std::is_same_v<decltype(&::name), result(QUORVEX_CALL*) parameters>);
QUORVEX_OPERATIONS(QUORVEX_SAME_TYPE)
#undef QUORVEX_SAME_TYPE
