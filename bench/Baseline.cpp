// A bare Win32 program that opens one dialog from a template and ends when it is closed: what any
// dialog program costs under the same conditions, to compare the program with. Given
// "--tick-ms N" it also keeps a window timer that each tick kills and arms again, as the program's
// live poll does, but reads nothing: what such a timer alone costs. "--timers K" keeps K of them,
// as the program does once two pages with a live poll have been shown.
#include <windows.h>

#include <cwchar>

#include "bench/BaselineResource.h"

namespace
{
UINT g_nTickMs = 0;
UINT g_nTimers = 1;

INT_PTR CALLBACK BaselineProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message)
    {
    case WM_INITDIALOG:
        for (UINT_PTR id = 1; g_nTickMs && id <= g_nTimers; ++id)
            SetTimer(hWnd, id, g_nTickMs, nullptr);
        return TRUE;
    case WM_TIMER:
        KillTimer(hWnd, wParam);
        SetTimer(hWnd, wParam, g_nTickMs, nullptr);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
        {
            EndDialog(hWnd, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
} // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int)
{
    if (const wchar_t* tick = std::wcsstr(lpCmdLine, L"--tick-ms "))
        g_nTickMs = static_cast<UINT>(std::wcstoul(tick + 10, nullptr, 10));
    if (const wchar_t* timers = std::wcsstr(lpCmdLine, L"--timers "))
        g_nTimers = static_cast<UINT>(std::wcstoul(timers + 9, nullptr, 10));
    DialogBoxParamW(hInstance, MAKEINTRESOURCEW(IDD_BASELINE_DIALOG), nullptr, BaselineProc, 0);
    return 0;
}
