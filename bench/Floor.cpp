// A bare Win32 program that opens one dialog from a template and ends when it is closed: what any
// dialog program costs under the same conditions, to compare the program with. Given
// "--tick-ms N" it also keeps a window timer that each tick kills and arms again, as the program's
// live poll does, but reads nothing: what such a timer alone costs.
#include <windows.h>

#include <cwchar>

#include "bench/FloorResource.h"

namespace
{
constexpr UINT_PTR kTickTimer = 1;
UINT g_nTickMs = 0;

INT_PTR CALLBACK FloorProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message)
    {
    case WM_INITDIALOG:
        if (g_nTickMs)
            SetTimer(hWnd, kTickTimer, g_nTickMs, nullptr);
        return TRUE;
    case WM_TIMER:
        KillTimer(hWnd, kTickTimer);
        SetTimer(hWnd, kTickTimer, g_nTickMs, nullptr);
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
    DialogBoxParamW(hInstance, MAKEINTRESOURCEW(IDD_FLOOR_DIALOG), nullptr, FloorProc, 0);
    return 0;
}
