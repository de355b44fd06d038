#include "Alarms.h"

#include <new>

namespace quorvex_sim
{

namespace
{

struct ThreadStart
{
    AlarmPoll poll;
    unsigned run;
    HANDLE stop;
    HMODULE module;
};

// The callback is called from a frame of its own, kept in EBP, as library code usually calls
// one: a callback that leaves its argument on the stack against the library's convention then
// costs 4 bytes until this returns, not 4 bytes per alarm in the thread's loop.
__attribute__((noinline, optimize("no-omit-frame-pointer"))) void deliver(AlarmCallback callback,
                                                                          int bits)
{
    callback(bits);
}

DWORD WINAPI alarmThread(void* parameter)
{
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);

    DWORD waitMs = 0;
    while (WaitForSingleObject(start.stop, waitMs) == WAIT_TIMEOUT)
    {
        const AlarmStep step = start.poll(start.run);
        if (step.stop)
            break;
        if (step.callback && step.bits != 0)
            deliver(step.callback, step.bits);
        waitMs = step.waitMs;
    }
    CloseHandle(start.stop);
    FreeLibraryAndExitThread(start.module, 0);
}

} // namespace

HANDLE startAlarmThread(AlarmPoll poll, unsigned run)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&startAlarmThread), &module))
        return nullptr;
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE threadStop = nullptr;
    if (stop && !DuplicateHandle(GetCurrentProcess(), stop, GetCurrentProcess(), &threadStop, 0,
                                 FALSE, DUPLICATE_SAME_ACCESS))
        threadStop = nullptr;
    auto* start =
        threadStop ? new (std::nothrow) ThreadStart{poll, run, threadStop, module} : nullptr;
    const HANDLE thread =
        start ? CreateThread(nullptr, 0, alarmThread, start, 0, nullptr) : nullptr;
    if (thread)
    {
        CloseHandle(thread);
        return stop;
    }
    delete start;
    if (threadStop)
        CloseHandle(threadStop);
    if (stop)
        CloseHandle(stop);
    FreeLibrary(module);
    return nullptr;
}

void stopAlarmThread(HANDLE stopEvent)
{
    if (!stopEvent)
        return;
    SetEvent(stopEvent);
    CloseHandle(stopEvent);
}

} // namespace quorvex_sim
