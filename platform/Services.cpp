#include "platform/Services.h"

#include <atomic>

namespace
{
class Win32Timers : public ITimerService
{
public:
    UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse) override
    {
        return ::SetTimer(hWnd, nIDEvent, nElapse, nullptr);
    }
    BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent) override { return ::KillTimer(hWnd, nIDEvent); }
};

class Win32MessageBoxes : public IMessageBoxService
{
public:
    int MessageBox(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) override
    {
        return ::MessageBoxW(hOwner, lpszText, lpszCaption, nType);
    }
};

class Win32Clock : public ILocalClock
{
public:
    void GetLocalTime(SYSTEMTIME* pTime) override { ::GetLocalTime(pTime); }
};

Win32Timers g_win32Timers;
Win32MessageBoxes g_win32MessageBoxes;
Win32Clock g_win32Clock;

std::atomic<ITimerService*> g_pTimers{&g_win32Timers};
std::atomic<IMessageBoxService*> g_pMessageBoxes{&g_win32MessageBoxes};
std::atomic<ILocalClock*> g_pClock{&g_win32Clock};
} // namespace

void AfxSetTimerService(ITimerService* pService)
{
    g_pTimers = pService ? pService : &g_win32Timers;
}

void AfxSetMessageBoxService(IMessageBoxService* pService)
{
    g_pMessageBoxes = pService ? pService : &g_win32MessageBoxes;
}

void AfxSetLocalClock(ILocalClock* pClock)
{
    g_pClock = pClock ? pClock : &g_win32Clock;
}

ITimerService& AfxGetTimerService()
{
    return *g_pTimers;
}

int AfxShowMessageBox(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType)
{
    return g_pMessageBoxes.load()->MessageBox(hOwner, lpszText, lpszCaption, nType);
}

void AfxGetLocalTime(SYSTEMTIME* pTime)
{
    g_pClock.load()->GetLocalTime(pTime);
}
