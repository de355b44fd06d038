// The 42 operations of the device library Quorvex.dll, each as X(result, name, parameters,
// arguments): the one list the program's calls, the simulator's exports and their tests are made
// from. The includer names the callback's type SystemAlarmCallBackProc first. Every value is a
// 32-bit int; 1 is success, anything else is failure, except Get_BIOS_Version, whose bool is true
// on success.
#pragma once

// Expands X once per operation, in this order. Quorvex.h uses it to declare the functions and the
// QuorvexFunctions pointer fields, and Quorvex.cpp uses it to define forwarders that paste
// arguments after an Operation and to resolve exports, so each arguments list must name its
// parameters in the same order. The x86 decorated name counts four bytes per parameter, so
// SetRTCTimer is also looked for as _SetRTCTimer@12. Get_BIOS_Version's bool is read from AL
// alone. SetDelayTimeOption takes its values in a different order from the one GetDelayTimeOption
// returns them in.
#define QUORVEX_OPERATIONS(X)                                                                      \
    X(int, Connect, (void), ())                                                                    \
    X(int, Disconnect, (void), ())                                                                 \
    X(int, Get_DLL_Version, (int* major, int* minor), (major, minor))                              \
    X(int, GetHWVersion, (int* version), (version))                                                \
    X(int, GetDTPVersion, (int* version), (version))                                               \
    X(int, GetBLVersion, (int* version), (version))                                                \
    X(int, SetLoadDefault, (void), ())                                                             \
    X(int, SetFlashUpdate, (void), ())                                                             \
    X(bool, Get_BIOS_Version, (char* buffer, int size), (buffer, size))                            \
    X(int, GetMCUVersion, (int* revision), (revision))                                             \
    X(int, GetIgnitionStatus, (int* on), (on))                                                     \
    X(int, GetSupplyVoltage, (int* millivolts), (millivolts))                                      \
    X(int, GetPowerType, (int* type), (type))                                                      \
    X(int, GetStartupShutdownOption, (int* option), (option))                                      \
    X(int, SetStartupShutdownOption, (int option), (option))                                       \
    X(int, GetDelayTimeOption, (int* offTime, int* onTime, int* offEnable, int* onEnable),         \
      (offTime, onTime, offEnable, onEnable))                                                      \
    X(int, SetDelayTimeOption, (int offTime, int offEnable, int onTime, int onEnable),             \
      (offTime, offEnable, onTime, onEnable))                                                      \
    X(int, GetRTCStatus, (int* enable), (enable))                                                  \
    X(int, SetRTCControl, (int enable), (enable))                                                  \
    X(int, SetRTCTimer, (int hour, int minute, int second), (hour, minute, second))                \
    X(int, GetAlarmTimer, (int* hour, int* minute, int* second), (hour, minute, second))           \
    X(int, SetAlarmTimer, (int hour, int minute, int second), (hour, minute, second))              \
    X(int, GetGPOStatus, (int* g1, int* g2, int* g3, int* g4), (g1, g2, g3, g4))                   \
    X(int, SetGPOControl, (int g1, int g2, int g3, int g4), (g1, g2, g3, g4))                      \
    X(int, GetGPIStatus, (int* i1, int* i2, int* i3, int* i4, int* i5), (i1, i2, i3, i4, i5))      \
    X(int, GetWakeOnLanStatus, (int* enable), (enable))                                            \
    X(int, SetWakeOnLanControl, (int enable), (enable))                                            \
    X(int, GetProgramLEDStatus, (int* on), (on))                                                   \
    X(int, SetProgramLEDControl, (int on), (on))                                                   \
    X(int, GetExternal12VStatus, (int* enable), (enable))                                          \
    X(int, SetExternal12VControl, (int enable), (enable))                                          \
    X(int, GetWWANStatus, (int* wwan, int* wakeup), (wwan, wakeup))                                \
    X(int, SetWWANControl, (int wwan, int wakeup), (wwan, wakeup))                                 \
    X(int, GetWiFiStatus, (int* cn4, int* cn7, int* third, int* fourth),                           \
      (cn4, cn7, third, fourth))                                                                   \
    X(int, SetWiFiControl, (int cn4, int cn7, int third, int fourth), (cn4, cn7, third, fourth))   \
    X(int, GetSIMCardStatus, (int* sim), (sim))                                                    \
    X(int, SetSIMCardSelect, (int sim), (sim))                                                     \
    X(int, GetBTStatus, (int* enable), (enable))                                                   \
    X(int, SetBTControl, (int enable), (enable))                                                   \
    X(int, GetGPSStatus, (int* enable), (enable))                                                  \
    X(int, SetGPSControl, (int enable), (enable))                                                  \
    X(int, RegisterSystemAlarmCallBackFunction, (SystemAlarmCallBackProc callback), (callback))
