/*
 * Holds the process-wide timer, message-box and screen services. Each is an atomic pointer that
 * starts at a Win32 implementation and can be swapped from any thread. The Afx calls read the
 * pointer on every use, so a swap takes effect on the next call.
 */
#include "platform/Services.h"

#include <atomic>

namespace
{
class Win32Timers : public ITimerService
{
public:
    UINT_PTR Arm(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse) override
    {
        // With a non-null window, SetTimer returns nIDEvent on success and 0 on failure. Because
        // no callback is given, the ticks arrive as WM_TIMER messages to that window.
        return ::SetTimer(hWnd, nIDEvent, nElapse, nullptr);
    }
    BOOL Disarm(HWND hWnd, UINT_PTR nIDEvent) override { return ::KillTimer(hWnd, nIDEvent); }
};

class Win32MessageBoxes : public IMessageBoxService
{
public:
    int Show(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) override
    {
        return ::MessageBoxW(hOwner, lpszText, lpszCaption, nType);
    }
};

class Win32Screen : public IScreen
{
public:
    RECT GetWorkArea(HWND hWnd) override
    {
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
        return monitor.rcWork;
    }
};

Win32Timers g_win32Timers;
Win32MessageBoxes g_win32MessageBoxes;
Win32Screen g_win32Screen;

std::atomic<ITimerService*> g_pTimers{&g_win32Timers};
std::atomic<IMessageBoxService*> g_pMessageBoxes{&g_win32MessageBoxes};
std::atomic<IScreen*> g_pScreen{&g_win32Screen};
} // namespace

void AfxSetTimerService(ITimerService* pService)
{
    // nullptr puts the Win32 default back, so none of the three pointers is left null by these
    // setters.
    g_pTimers = pService ? pService : &g_win32Timers;
}

void AfxSetMessageBoxService(IMessageBoxService* pService)
{
    g_pMessageBoxes = pService ? pService : &g_win32MessageBoxes;
}

void AfxSetScreen(IScreen* pScreen)
{
    g_pScreen = pScreen ? pScreen : &g_win32Screen;
}

ITimerService& AfxGetTimerService()
{
    return *g_pTimers;
}

int AfxShowMessageBox(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType)
{
    return g_pMessageBoxes.load()->Show(hOwner, lpszText, lpszCaption, nType);
}

RECT AfxGetWorkArea(HWND hWnd)
{
    return g_pScreen.load()->GetWorkArea(hWnd);
}
