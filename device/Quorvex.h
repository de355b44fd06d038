// The device library Quorvex.dll: its 42 operations exactly as it exports them. On x64 there is
// one calling convention; on x86 the maker's is unknown, so the calls work with __cdecl and
// __stdcall alike and the names are found undecorated or as _Name@N (see Quorvex.cpp).
// Every value is a 32-bit int; 1 is success, anything else is failure, except Get_BIOS_Version,
// whose bool is true on success.
#pragma once

#include <string>

// The callback is __cdecl on purpose. On x86 a library of the other convention gets it wrong one
// way or the other, and only this way is harmless:
// - a __stdcall library calling a __cdecl callback expects the callback to pop its argument; it is
//   left on the library's stack instead: 4 bytes below everything the library holds, which
//   nothing reads again, and a caller that keeps its frame in EBP (which both conventions
//   preserve) drops them when it returns;
// - a __cdecl library calling a __stdcall callback would have the argument popped twice: its stack
//   pointer would end 4 bytes above its own live data, and the next push or call would overwrite
//   that data.
// On x64 there is only one convention and the keyword changes nothing.
typedef void(__cdecl* SystemAlarmCallBackProc)(int alarmBits);

// Each operation as X(result, name, parameters, arguments).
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

// The program calls the operations as ordinary functions; they forward to the loaded library.
#define QUORVEX_DECLARE(result, name, parameters, arguments) result name parameters;
QUORVEX_OPERATIONS(QUORVEX_DECLARE)
#undef QUORVEX_DECLARE

// Where the calls go: the library's exports, or a test's fake device.
struct QuorvexFunctions
{
#define QUORVEX_POINTER(result, name, parameters, arguments) result(*name) parameters;
    QUORVEX_OPERATIONS(QUORVEX_POINTER)
#undef QUORVEX_POINTER
};

extern QuorvexFunctions g_quorvex;

// How the library is looked for: with the LOAD_LIBRARY_SEARCH_ flags where the system knows them,
// else by full path. Tests choose each in turn; the program leaves it Automatic.
enum class LibrarySearch
{
    Automatic,
    Flags,
    FullPaths,
};
void SetLibrarySearch(LibrarySearch search);

// Loads Quorvex.dll from the program's own folder or System32 only, never the current folder or
// PATH, and resolves every export. Nothing, or what is wrong and what to do: the file or the
// export missing, or the library built for the other architecture. The caller says so (the
// window in a message box, quorvexctl on standard error) and ends.
std::wstring LoadQuorvexLibrary();
