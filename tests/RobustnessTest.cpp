// The program under a device that is slow, one that fails at everything, and a long run: timers
// keep their pace, clicks and the close get through, "?" shows everywhere, and nothing grows.
#include "tests/support/MainWindowFixture.h"

#include <psapi.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAreArray;

namespace
{
// Runs a script inside whatever message loop this thread is in (the real modal loop included):
// a private message posted to a window comes back through the loop, and each time it is retrieved
// the script takes one step and posts it again. Like WM_TIMER, a step waits while other posted
// messages (clicks, the close) are queued.
class LoopDriver
{
public:
    static constexpr UINT kStep = WM_APP + 0x301;

    explicit LoopDriver(std::function<bool()> step) : m_step(std::move(step))
    {
        s_pThis = this;
        m_hHook = ::SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~LoopDriver()
    {
        ::UnhookWindowsHookEx(m_hHook);
        s_pThis = nullptr;
    }
    LoopDriver(const LoopDriver&) = delete;
    LoopDriver& operator=(const LoopDriver&) = delete;

    void Start(HWND hWnd) { ::PostMessageW(hWnd, kStep, 0, 0); }

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        auto* pMsg = reinterpret_cast<MSG*>(lParam);
        if (nCode == HC_ACTION && wParam == PM_REMOVE && pMsg->message == kStep && s_pThis)
        {
            const HWND hWnd = pMsg->hwnd;
            pMsg->message = WM_NULL;
            const bool othersQueued = HIWORD(::GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE;
            if (othersQueued || s_pThis->m_step())
                ::PostMessageW(hWnd, kStep, 0, 0);
        }
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    std::function<bool()> m_step;
    HHOOK m_hHook = nullptr;
    static inline LoopDriver* s_pThis = nullptr;
};

struct TimedCall
{
    std::string name;
    ULONGLONG start; // virtual ms

    bool operator==(const TimedCall&) const = default;
};

void PrintTo(const TimedCall& call, std::ostream* os)
{
    *os << call.name << " at " << call.start;
}

void PostClick(HWND hParent, int nID)
{
    ::PostMessageW(hParent, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(hParent, nID)));
}

class RobustnessTest : public MainWindowTest
{
};
} // namespace

TEST_F(RobustnessTest, SlowDeviceKeepsOneReadPerTickAndLetsClicksAndTheCloseThrough)
{
    constexpr UINT kCallMs = 300;
    std::vector<TimedCall> calls;
    HWND hMain = nullptr;
    HWND hPage = nullptr;
    bool reading = false;
    ULONGLONG firstRead = 0;
    ULONGLONG ticksBefore = 0;
    LoopDriver driver(
        [&]
        {
            seams.timers.Advance(10);
            if (seams.timers.Now() < 60000)
                return true;
            // A close that never got through must not hold the test.
            ::DestroyWindow(hMain);
            return false;
        });

    // The user's actions, each given while the device is busy with the read that starts at
    // this time after the first staged read.
    const std::pair<ULONGLONG, std::function<void()>> actions[] = {
        {400, [&] { PostClick(hPage, IDC_BUTTON_GET); }},
        {2700, [&] { PostClick(hPage, IDC_BUTTON_SET_STARTUP_SHUTDOWN_OPTION); }},
        {4100, [&] { ::PostMessageW(hMain, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    device.onCall = [&](const std::string& name)
    {
        if (name == "GetMCUVersion" && !reading)
        {
            reading = true;
            firstRead = seams.timers.Now();
            ticksBefore = seams.timers.Delivered() - 1;
        }
        if (reading)
        {
            const ULONGLONG start = seams.timers.Now() - firstRead;
            calls.push_back({name, start});
            for (const auto& [at, act] : actions)
                if (at == start)
                    act();
        }
        seams.timers.Spend(kCallMs);
        if (name == "Connect")
        {
            hMain = AfxGetMainWnd()->m_hWnd;
            hPage = static_cast<CQuorvex_UtilityDlg*>(AfxGetMainWnd())->m_dlgTab1.m_hWnd;
            driver.Start(hMain);
        }
    };

    EXPECT_FALSE(theApp.InitInstance());

    // Each read starts 100 ms (staged) or 200 ms (live poll) after the end of the call before it:
    // 400 and 500 ms apart. A timer that fell due while a click kept the device busy comes once.
    const std::vector<TimedCall> expected = {
        {"GetMCUVersion", 0},
        {"GetIgnitionStatus", 400},
        {"GetPowerType", 700}, // the "Get" click, right after the read it came during
        {"GetSupplyVoltage", 1000},
        {"GetPowerType", 1400},
        {"GetStartupShutdownOption", 1800},
        {"GetIgnitionStatus", 2200}, // the live poll, 100 ms after the last staged read
        {"GetSupplyVoltage", 2700},
        {"SetStartupShutdownOption", 3000}, // the "Set" click and its re-read
        {"GetStartupShutdownOption", 3300},
        {"GetIgnitionStatus", 3600},
        {"GetSupplyVoltage", 4100},
        {"Disconnect", 4400}, // the close, right after the read it came during
    };
    EXPECT_THAT(calls, ElementsAreArray(expected));
    EXPECT_EQ(seams.timers.Delivered() - ticksBefore, 9u) << "nine ticks, one read each";
    EXPECT_EQ(device.CountOf("Disconnect"), 1);
    EXPECT_TRUE(seams.boxes.boxes.empty());
}

namespace
{
// The page's own value fields and buttons, not those inside its lists.
std::vector<HWND> Children(const CWnd& page, const wchar_t* className)
{
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(page.m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
    {
        wchar_t name[32] = {};
        ::GetClassNameW(h, name, 32);
        if (_wcsicmp(name, className) == 0)
            children.push_back(h);
    }
    return children;
}

std::vector<HWND> PushButtons(const CWnd& page)
{
    std::vector<HWND> buttons;
    for (HWND h : Children(page, L"Button"))
        if ((::GetWindowLongPtrW(h, GWL_STYLE) & BS_TYPEMASK) == BS_PUSHBUTTON)
            buttons.push_back(h);
    return buttons;
}
} // namespace

TEST_F(RobustnessTest, FailingDeviceShowsQuestionMarksForAnHourAndABoxForEachFailedSet)
{
    // Every operation fails, each with one of these results, and writes outputs that must not
    // show; Get_DLL_Version, whose outputs are shown whatever it answers, writes nothing.
    const int failures[] = {0, -1, 2, INT_MIN, INT_MAX};
    size_t nOperation = 0;
#define FAIL_OPERATION(result, name, parameters, arguments)                                        \
    device.Answer(#name, failures[nOperation++ % std::size(failures)], {7, 7, 7, 7, 7});
    QUORVEX_OPERATIONS(FAIL_OPERATION)
#undef FAIL_OPERATION
    device.Answer("Get_BIOS_Version", 0);
    device.Answer("Get_DLL_Version", 0);

    Open();
    EXPECT_EQ(Status(), L"DLL ver : 0.0");
    ASSERT_EQ(seams.boxes.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes.boxes[0].text, L"Connect to device failed!!!");
    EXPECT_EQ(seams.boxes.boxes[0].nType, static_cast<UINT>(MB_ICONEXCLAMATION));

    CRefreshingPage* const pages[] = {&dlg->m_dlgTab1, &dlg->m_dlgTab2, &dlg->m_dlgTab3,
                                      &dlg->m_dlgTab4};
    auto expectQuestionMarks = [&](size_t tab, const char* when)
    {
        for (HWND hField : Children(*pages[tab], L"Edit"))
        {
            const bool bios = tab == 0 && ::GetDlgCtrlID(hField) == IDC_EDIT_BIOS_VERSION;
            EXPECT_EQ(WindowText(hField), bios ? L"unknown" : L"?")
                << when << ": tab " << tab << ", field " << ::GetDlgCtrlID(hField);
        }
    };

    // An hour, a second at a time; every five minutes the next tab, and once its staged refresh
    // is through, every button of the page.
    const ULONGLONG start = ::GetTickCount64();
    const int tabs[] = {1, 2, 3, 4, 0};
    size_t nSets = 0;
    for (int second = 1; second <= 3600; ++second)
    {
        Advance(1000);
        if (second % 300 == 0)
            SelectTab(tabs[second / 300 % std::size(tabs)]);
        if (second % 300 == 5)
        {
            const int tab =
                static_cast<int>(::SendMessageW(dlg->m_tabPages.m_hWnd, TCM_GETCURSEL, 0, 0));
            if (tab < 4)
                for (HWND hButton : PushButtons(*pages[tab]))
                {
                    nSets += WindowText(hButton) == L"Set";
                    ::SendMessageW(pages[tab]->m_hWnd, WM_COMMAND,
                                   MAKEWPARAM(::GetDlgCtrlID(hButton), BN_CLICKED),
                                   reinterpret_cast<LPARAM>(hButton));
                }
        }
        device.ClearCalls();
    }
    std::printf("[ failing  ] an hour, %llu ticks, in %llu ms\n", seams.timers.Delivered(),
                ::GetTickCount64() - start);

    for (size_t tab = 0; tab < std::size(pages); ++tab)
        expectQuestionMarks(tab, "after an hour");
    // Besides the Connect box, one for each Set, which always fails: the status line is hidden.
    ASSERT_GT(nSets, 0u);
    ASSERT_EQ(seams.boxes.boxes.size(), 1 + nSets);
    for (size_t i = 1; i < seams.boxes.boxes.size(); ++i)
        EXPECT_THAT(seams.boxes.boxes[i].text, ::testing::EndsWith(L" Failed!!!"));
    EXPECT_EQ(::SendMessageW(dlg->m_dlgTab5.m_listEvent.m_hWnd, LB_GETCOUNT, 0, 0), 0);
}

namespace
{
// Wine answers GetGuiResources with 0 (not implemented); the window count stands in for the USER
// objects there.
struct Usage
{
    DWORD userObjects;
    DWORD gdiObjects;
    SIZE_T privateBytes;
    int windows; // the main window and everything in it: USER objects where the system counts none
};

Usage MeasureUsage(HWND hMain)
{
    Usage usage{};
    usage.userObjects = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    usage.gdiObjects = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    // The same commit charge under two names; Wine fills only the older one.
    usage.privateBytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    usage.windows = 1;
    ::EnumChildWindows(
        hMain,
        [](HWND, LPARAM lParam)
        {
            ++*reinterpret_cast<int*>(lParam);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&usage.windows));
    return usage;
}

void PrintUsage(const char* when, ULONGLONG ticks, const Usage& usage)
{
    std::printf("[ long run ] %-9s %6llu ticks: USER %lu, GDI %lu, private %zu KB, %d windows\n",
                when, ticks, usage.userObjects, usage.gdiObjects, usage.privateBytes / 1024,
                usage.windows);
}
} // namespace

TEST_F(RobustnessTest, HundredThousandTicksLeaveObjectsAndMemoryFlat)
{
    constexpr ULONGLONG kTicks = 100000;
    constexpr ULONGLONG kWarmUp = 10000;
    Open();
    // Both live polls running.
    SelectTab(2);
    FinishStagedRefresh();
    SelectTab(0);
    const ULONGLONG first = seams.timers.Delivered();
    const Usage atStart = MeasureUsage(dlg->m_hWnd);
    Usage afterWarmUp{};

    const ULONGLONG start = ::GetTickCount64();
    const int tabs[] = {0, 2, 4, 1, 3};
    SystemAlarmCallBackProc alarm = device.RegisteredCallback();
    for (int step = 0; seams.timers.Delivered() - first < kTicks; ++step)
    {
        // Values that change, an alarm now and then (the log stays at 100 lines), and a tab
        // change every thousand ticks or so.
        device.Answer("GetSupplyVoltage", 1, {11000 + step % 3000});
        device.Answer("GetIgnitionStatus", 1, {step % 3});
        device.Answer("GetGPIStatus", 1, {step % 2, 1, 0, step % 5, 1});
        device.Answer("GetGPOStatus", 1, {1, step % 2, 0, 1});
        Advance(1000);
        if (step % 10 == 0)
            alarm(1 << (step / 10 % 4));
        if (step % 100 == 99)
            SelectTab(tabs[step / 100 % std::size(tabs)]);
        device.ClearCalls();
        if (afterWarmUp.windows == 0 && seams.timers.Delivered() - first >= kWarmUp)
            afterWarmUp = MeasureUsage(dlg->m_hWnd);
    }
    const ULONGLONG elapsed = ::GetTickCount64() - start;
    const Usage atEnd = MeasureUsage(dlg->m_hWnd);
    const ULONGLONG ticks = seams.timers.Delivered() - first;
    PrintUsage("start", 0, atStart);
    PrintUsage("warmed up", kWarmUp, afterWarmUp);
    PrintUsage("end", ticks, atEnd);
    std::printf("[ long run ] %llu ticks (%llu s of device time) in %llu ms\n", ticks,
                seams.timers.Now() / 1000, elapsed);

    EXPECT_LE(atEnd.userObjects, afterWarmUp.userObjects + 2);
    EXPECT_LE(atEnd.gdiObjects, afterWarmUp.gdiObjects + 2);
    EXPECT_EQ(atEnd.windows, atStart.windows);
    EXPECT_LE(atEnd.privateBytes, afterWarmUp.privateBytes + 512 * 1024);
}
