#include "device/EventLog.h"
#include "device/Quorvex.h"
#include "platform/Afx.h"

namespace
{
// The main window of the Quorvex Utility started first in this session, once it is up.
HWND FindFirstWindow()
{
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (HWND hMain = ::FindWindowW(L"#32770", L"Quorvex Utility"))
            return hMain;
        ::Sleep(100);
    }
    return nullptr;
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    // One window per session, as two would contend for the one device: a second start brings the
    // first to the front (or the box it shows) and ends.
    const HANDLE hFirst = ::CreateMutexW(nullptr, FALSE, L"Local\\Quorvex Utility window");
    if (hFirst && ::GetLastError() == ERROR_ALREADY_EXISTS)
    {
        if (HWND hMain = FindFirstWindow())
        {
            if (::IsIconic(hMain))
                ::ShowWindow(hMain, SW_RESTORE);
            ::SetForegroundWindow(::GetLastActivePopup(hMain));
        }
        return 0;
    }
    // Without the device library there is nothing to show: say so before any window opens.
    if (const std::wstring problem = LoadQuorvexLibrary(); !problem.empty())
    {
        EventLog().Write(MSG_LIBRARY_FAILED, {ProgramText(DeviceUser::Window), problem});
        AfxShowMessageBox(nullptr, problem.c_str(), AfxGetAppName(), MB_OK | MB_ICONERROR);
        return 2;
    }
    return AfxWinMain();
}
