// Where the program's start-up time and memory go, each step timed from the process start and
// followed by the process's resident memory. Given "window", it creates the program's own main
// window, whose OnInitDialog is the program's start-up; otherwise it creates the same templates
// with dialog procedures that do nothing, and times one control of each kind the pages use.
//
// Prints "key=value" lines for the driver.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "app/Quorvex_UtilityDlg.h"
#include "bench/InertPages.h"
#include "bench/StartupKeys.h"
#include "bench/WineHost.h"
#include "device/DeviceSession.h"
#include "device/Quorvex.h"
#include "support/Files.h"
#include "support/Statistics.h"
#include "res/resource.h"

namespace
{
std::wstring g_statusPath;

// The Linux process running this one, found through Wine's Z: drive by its command line.
void FindOwnStatus()
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    for (int pid : UnixPidsRunning(exe))
        g_statusPath = ProcPath(pid, L"status");
}

// Resident memory of this process in MB (VmRSS); -1 when unknown.
double ResidentMb()
{
    const std::string status = g_statusPath.empty() ? std::string() : FileBytes(g_statusPath);
    const size_t rss = status.find("VmRSS:");
    return rss == std::string::npos ? -1 : std::atof(status.c_str() + rss + 6) / 1024.0;
}

double ProcessStartMs()
{
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimePreciseAsFileTime(&now);
    const double nowMs = NowMs();
    const auto value = [](const FILETIME& time)
    { return double((ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000.0; };
    return nowMs - (value(now) - value(created));
}

// Milliseconds to create one control of a kind, in a hidden dialog, over 20 of them.
double ControlMs(HWND parent, const wchar_t* className, DWORD style)
{
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0));
    const double start = NowMs();
    for (int i = 0; i < 20; ++i)
    {
        HWND control =
            CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, 10, 10 + i, 100, 100,
                            parent, HMENU(INT_PTR(2000 + i)), GetModuleHandleW(nullptr), nullptr);
        SendMessageW(control, WM_SETFONT, WPARAM(font), FALSE);
    }
    return (NowMs() - start) / 20;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    const double processStart = ProcessStartMs();
    const double entered = NowMs();
    const bool bWindow = argc > 1 && std::wcscmp(argv[1], kProbeWindow.argument) == 0;
    const bool bSession = argc > 1 && std::wcscmp(argv[1], kProbeSession.argument) == 0;
    FindOwnStatus(); // not counted: the steps below start after it
    double lastMb = ResidentMb();
    double last = NowMs();
    const char* const run = (bWindow    ? kProbeWindow
                             : bSession ? kProbeSession
                                        : kProbeTemplates)
                                .name;
    std::printf("%s.%s_ms=%.2f\n", run, StartupKey::kEntry, entered - processStart);
    std::printf("%s.%s_mb=%.2f\n", run, StartupKey::kEntry, lastMb);
    const auto step = [&](const char* key)
    {
        const double now = NowMs();
        const double mb = ResidentMb();
        std::printf("%s.%s_ms=%.2f\n", run, key, now - last);
        std::printf("%s.%s_mb=%.2f\n", run, key, mb - lastMb);
        last = NowMs();
        lastMb = mb;
    };

    INITCOMMONCONTROLSEX initControls = {sizeof(initControls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&initControls);
    step(StartupKey::kControls);
    // As the program's entry point loads it: from this program's folder, where the build puts
    // the simulator.
    if (const std::wstring problem = LoadQuorvexLibrary(); !problem.empty())
    {
        std::fprintf(stderr, "%ls\n", problem.c_str());
        return 1;
    }
    step(StartupKey::kLibrary);

    if (bSession)
    {
        DeviceSession session(DeviceUser::Window, DeviceSession::DisconnectAlways);
        session.Take(0);
        step(StartupKey::kLock);
        session.Connect();
        step(StartupKey::kConnect);
        session.ChangesOff();
        session.Policy();
        step(StartupKey::kPolicy);
        std::fflush(stdout);
        return 0;
    }

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND main = nullptr;
    std::unique_ptr<CQuorvex_UtilityDlg> window;
    if (bWindow)
    {
        // The window's own start-up, OnInitDialog, as the program runs it.
        window = std::make_unique<CQuorvex_UtilityDlg>();
        window->Create(IDD_QUORVEX_UTILITY_DIALOG, nullptr);
        main = window->m_hWnd;
        step(StartupKey::kWindow);
    }
    else
    {
        main = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_QUORVEX_UTILITY_DIALOG), nullptr,
                                  InertDialog, 0);
        CreateInertPages(main);
        step(StartupKey::kTemplates);
    }
    ShowWindow(main, SW_SHOW);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    step(StartupKey::kFirstPaint);

    if (!bWindow)
    {
        // A hidden window with the dialog font, so that the controls measure their text as on a
        // page.
        const HWND scratch = CreateWindowExW(0, L"#32770", L"", WS_POPUP, 0, 0, 600, 400, nullptr,
                                             nullptr, instance, nullptr);
        SendMessageW(scratch, WM_SETFONT, SendMessageW(main, WM_GETFONT, 0, 0), FALSE);
        const auto control = [&](const char* key, const wchar_t* className, DWORD style)
        { std::printf("%s.%s_ms=%.3f\n", run, key, ControlMs(scratch, className, style)); };
        control(StartupKey::kCombo, L"COMBOBOX", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP);
        control(StartupKey::kEdit, L"EDIT", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
        control(StartupKey::kLabel, L"STATIC", SS_LEFT | WS_GROUP);
        control(StartupKey::kButton, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP);
        DestroyWindow(scratch);
    }
    DestroyWindow(main);
    std::fflush(stdout);
    return 0;
}
