// The floor of the window's whole start: what any program must do to show these windows on this
// device, and nothing else. It loads Quorvex.dll as the program does, creates the program's own
// templates (the main window and its five pages in the tab control, the first page shown) with
// dialog procedures that do nothing, registers the alarm callback and connects. The benchmark
// starts it and the program in turn and compares their process start to main window visible.
#include <windows.h>
#include <commctrl.h>

#include "bench/InertPages.h"
#include "device/Quorvex.h"
#include "res/resource.h"

namespace
{
void __cdecl NoAlarm(int) {}

INT_PTR CALLBACK FloorWindow(HWND hWnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message)
    {
    case WM_INITDIALOG:
    {
        CreateInertPages(hWnd);
        RegisterSystemAlarmCallBackFunction(NoAlarm);
        Connect();
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(hWnd, 0);
        return TRUE;
    case WM_DESTROY:
        Disconnect();
        return FALSE;
    default:
        return FALSE;
    }
}
} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    INITCOMMONCONTROLSEX initControls = {sizeof(initControls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&initControls);
    if (!LoadQuorvexLibrary().empty())
        return 2;
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_QUORVEX_UTILITY_DIALOG), nullptr, FloorWindow,
                    0);
    return 0;
}
