// The thread that delivers the device's alarms to the registered callback.
#pragma once

#include <windows.h>

namespace quorvex_sim
{

// The calling convention of the exports and of the alarm callback. x86 builds of the simulator
// are also made with __stdcall (tests/CMakeLists.txt), as the maker's library may be.
#ifndef QUORVEX_CALL
#define QUORVEX_CALL
#endif

using AlarmCallback = void(QUORVEX_CALL*)(int alarmBits);

// What the thread does next: call back with the bits (none if 0), then sleep waitMs.
struct AlarmStep
{
    bool stop;
    AlarmCallback callback;
    int bits;
    DWORD waitMs;
};

// Asked each time the thread wakes. `run` names the thread, so one that was stopped but has not
// noticed yet can be told to end before it calls back again.
using AlarmPoll = AlarmStep (*)(unsigned run);

// The thread keeps the library loaded until it ends, so unloading the library under it is safe.
// Returns the thread's stop event, or null if no thread could be started.
HANDLE startAlarmThread(AlarmPoll poll, unsigned run);

// Never waits: the caller may be the thread the callback is blocked on.
void stopAlarmThread(HANDLE stopEvent);

} // namespace quorvex_sim
