// Where the program's start-up time and memory go: the steps of its start, each timed from the
// process start and followed by the process's resident memory, in one process that builds the
// program's windows from its own templates with a dialog procedure that does nothing, and the cost
// of one control of each kind the pages use.
//
// Prints "key=value" lines for the driver.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ScreenFit.h"
#include "bench/WineHost.h"
#include "device/ChangePolicy.h"
#include "device/DeviceLock.h"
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

INT_PTR CALLBACK InertDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

int ChildCount(HWND parent, const wchar_t* className)
{
    struct Count
    {
        HWND parent;
        const wchar_t* className;
        int n;
    } count{parent, className, 0};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL
        {
            auto* c = reinterpret_cast<Count*>(param);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (GetParent(child) == c->parent &&
                (!c->className || _wcsicmp(name, c->className) == 0))
                ++c->n;
            return TRUE;
        },
        LPARAM(&count));
    return count.n;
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

int wmain()
{
    const double processStart = ProcessStartMs();
    const double entered = NowMs();
    FindOwnStatus(); // not counted: the steps below start after it
    double lastMb = ResidentMb();
    double last = NowMs();
    std::printf("parts.entry_ms=%.2f\n", entered - processStart);
    std::printf("parts.entry_mb=%.2f\n", lastMb);
    const auto step = [&](const char* key)
    {
        const double now = NowMs();
        const double mb = ResidentMb();
        std::printf("parts.%s_ms=%.2f\n", key, now - last);
        std::printf("parts.%s_mb=%.2f\n", key, mb - lastMb);
        last = NowMs();
        lastMb = mb;
    };

    // The program's first step: one window per session.
    const HANDLE firstWindow = CreateMutexW(nullptr, FALSE, L"Local\\Quorvex Utility probe");
    step("second_window");
    INITCOMMONCONTROLSEX initControls = {sizeof(initControls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&initControls);
    step("controls_init");
    const std::wstring library = OwnFolder() + L"..\\bin\\Quorvex.dll";
    const HMODULE simulator =
        LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    step("simulator");
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const HWND main = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_QUORVEX_UTILITY_DIALOG),
                                         nullptr, InertDialog, 0);
    step("main_window");
    const HWND tab = GetDlgItem(main, IDC_TAB_PAGES);
    const int templates[] = {IDD_SYSTEM1_PAGE, IDD_SYSTEM2_PAGE, IDD_IO_PAGE, IDD_MODULE_PAGE,
                             IDD_EVENT_PAGE};
    std::vector<HWND> pages;
    for (int id : templates)
    {
        const HWND page = CreateDialogParamW(instance, MAKEINTRESOURCEW(id), tab, InertDialog, 0);
        pages.push_back(page);
        const std::string key = "page" + std::to_string(id);
        step(key.c_str());
        std::printf("parts.%s_controls=%d\n", key.c_str(), ChildCount(page, nullptr));
        std::printf("parts.%s_combos=%d\n", key.c_str(), ChildCount(page, L"ComboBox"));
    }
    // What the window does beyond its templates before it shows, in its order, with its own code.
    CDialog window(IDD_QUORVEX_UTILITY_DIALOG);
    window.m_hWnd = main;
    CTabCtrl tabs;
    tabs.m_hWnd = tab;
    std::vector<std::unique_ptr<CDialog>> pageObjects;
    std::vector<CDialog*> pagePointers;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        pageObjects.push_back(std::make_unique<CDialog>(UINT(templates[i])));
        pageObjects.back()->m_hWnd = pages[i];
        pagePointers.push_back(pageObjects.back().get());
    }
    CScreenFit fit;
    fit.Record(window, tabs, pagePointers);
    step("dpi_records");
    fit.Fit();
    step("screen_fit");
    fit.HookFocus();
    step("focus_hook");
    const bool held = DeviceLock().Acquire(DeviceUser::Window, 0);
    step("device_lock");
    const bool changesOff = ChangesTurnedOff();
    const SettingsPolicy policy = ReadSettingsPolicy();
    step("policy");
    std::printf("parts.probe_state=%d%d%zu\n", held, changesOff, policy.values.size());

    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    step("first_paint");

    // A hidden window with the dialog font, so that the controls measure their text as on a page.
    const HWND scratch = CreateWindowExW(0, L"#32770", L"", WS_POPUP, 0, 0, 600, 400, nullptr,
                                         nullptr, instance, nullptr);
    SendMessageW(scratch, WM_SETFONT, SendMessageW(main, WM_GETFONT, 0, 0), FALSE);
    std::printf("parts.combo_ms=%.3f\n",
                ControlMs(scratch, L"COMBOBOX", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP));
    std::printf("parts.edit_ms=%.3f\n",
                ControlMs(scratch, L"EDIT", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL));
    std::printf("parts.label_ms=%.3f\n", ControlMs(scratch, L"STATIC", SS_LEFT | WS_GROUP));
    std::printf("parts.button_ms=%.3f\n",
                ControlMs(scratch, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP));
    std::printf("parts.groupbox_ms=%.3f\n", ControlMs(scratch, L"BUTTON", BS_GROUPBOX));
    DestroyWindow(scratch);
    fit.Release();
    if (held)
        DeviceLock().Release();
    // The objects only lent their names to the windows.
    for (const auto& page : pageObjects)
        page->m_hWnd = nullptr;
    window.m_hWnd = nullptr;
    tabs.m_hWnd = nullptr;
    DestroyWindow(main);
    CloseHandle(firstWindow);
    if (simulator)
        FreeLibrary(simulator);
    std::fflush(stdout);
    return 0;
}
