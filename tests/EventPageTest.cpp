// The Event page: alarm bits become time-stamped lines in a log of at most 100 lines, whichever
// thread reports them, also while the window closes.
#include "tests/support/MainWindowFixture.h"
#include "tests/support/MessagePump.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
const std::wstring kStamp = L"2024/01/05 09:03:07:045 ==> ";

// Tells which threads took the time stamps; each call is one millisecond later than the last.
class RecordingClock : public IPcClock
{
public:
    void GetLocalTime(SYSTEMTIME* pTime) override
    {
        std::lock_guard lock(m_mutex);
        *pTime = time;
        time.wMilliseconds = static_cast<WORD>((time.wMilliseconds + 1) % 1000);
        threads.insert(::GetCurrentThreadId());
    }
    std::set<DWORD> Threads()
    {
        std::lock_guard lock(m_mutex);
        return threads;
    }

    SYSTEMTIME time{2024, 1, 5, 5, 9, 3, 7, 45};

private:
    std::mutex m_mutex;
    std::set<DWORD> threads;
};

class EventPageTest : public MainWindowTest
{
protected:
    void UseRecordingClock() { seams.UseClock(recordingClock); }

    HWND List() const { return dlg->m_dlgTab5.m_listEvent.m_hWnd; }
    std::vector<std::wstring> Log() const { return ListItems(List()); }
    void Alarm(int bits) { device.RegisteredCallback()(bits); }

    RecordingClock& recordingClock = seams.Keep<RecordingClock>();
};
} // namespace

TEST_F(EventPageTest, OpeningRegistersTheCallbackWithThePageReadyForAnAlarm)
{
    CEventPage* pPageAtRegistration = nullptr;
    // The library reports an alarm from inside the registration, on the caller's thread.
    device.onCall = [&](const std::string& name)
    {
        if (name != "RegisterSystemAlarmCallBackFunction")
            return;
        pPageAtRegistration = g_pEventPage;
        device.RegisteredCallback()(0x02);
    };
    Open();

    EXPECT_EQ(device.RegisteredCallback(), &SystemAlarmCallBack);
    EXPECT_EQ(device.CountOf("RegisterSystemAlarmCallBackFunction"), 1);
    EXPECT_EQ(pPageAtRegistration, &dlg->m_dlgTab5);
    EXPECT_EQ(g_pEventPage, &dlg->m_dlgTab5);
    EXPECT_THAT(Log(), ElementsAre(kStamp + L"Lower voltage"));

    EXPECT_EQ(::GetDlgCtrlID(List()), IDC_LIST_EVENT);
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(List(), GWL_STYLE));
    EXPECT_EQ(style & LBS_SORT, 0u);
    // The template also has WS_BORDER and WS_VSCROLL, which the live window does not keep under
    // every system (the scroll bar shows only when needed).
    const DWORD kept = WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    EXPECT_EQ(style & kept, kept);
}

namespace
{
struct AlarmBitsCase
{
    const char* label;
    int bits;
    std::vector<const wchar_t*> texts;
};

void PrintTo(const AlarmBitsCase& c, std::ostream* os)
{
    *os << c.label;
}

class AlarmBitsTest : public EventPageTest, public ::testing::WithParamInterface<AlarmBitsCase>
{
};
} // namespace

TEST_P(AlarmBitsTest, EachOfTheFourLowBitsGivesOneLineInTableOrder)
{
    Open();
    Alarm(GetParam().bits);
    std::vector<std::wstring> expected;
    for (const wchar_t* text : GetParam().texts)
        expected.push_back(kStamp + text);
    EXPECT_THAT(Log(), ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Bits, AlarmBitsTest,
    ::testing::Values(AlarmBitsCase{"OverVoltageAndOverTemperature",
                                    0x05,
                                    {L"Over voltage", L"Over temperature"}},
                      AlarmBitsCase{"AllFour",
                                    0x0F,
                                    {L"Over voltage", L"Lower voltage", L"Over temperature",
                                     L"Lower temperature"}},
                      AlarmBitsCase{"None", 0x00, {}}, AlarmBitsCase{"Bit4Only", 0x10, {}},
                      AlarmBitsCase{"HighNibbleOnly", 0xF0, {}},
                      AlarmBitsCase{"Bit0AmongIgnoredBits", 0x31, {L"Over voltage"}},
                      AlarmBitsCase{"EveryBitOfTheInt",
                                    -1,
                                    {L"Over voltage", L"Lower voltage", L"Over temperature",
                                     L"Lower temperature"}}),
    [](const auto& info) { return info.param.label; });

TEST_F(EventPageTest, LinesCarryTheLocalTimeOfTheAlarmZeroPadded)
{
    Open();
    struct
    {
        SYSTEMTIME time;
        const wchar_t* line;
    } const cases[] = {
        {{2024, 1, 5, 5, 9, 3, 7, 45}, L"2024/01/05 09:03:07:045 ==> Over temperature"},
        {{1999, 12, 5, 31, 23, 59, 59, 999}, L"1999/12/31 23:59:59:999 ==> Over temperature"},
        {{2030, 10, 0, 20, 0, 0, 0, 0}, L"2030/10/20 00:00:00:000 ==> Over temperature"},
    };
    for (const auto& c : cases)
    {
        seams.clock.time = c.time;
        Alarm(0x04);
        EXPECT_EQ(Log().back(), c.line);
    }

    // Each line of one alarm takes its own time stamp.
    UseRecordingClock();
    Alarm(0x05);
    std::vector<std::wstring> log = Log();
    EXPECT_THAT(std::vector<std::wstring>(log.end() - 2, log.end()),
                ElementsAre(L"2024/01/05 09:03:07:045 ==> Over voltage",
                            L"2024/01/05 09:03:07:046 ==> Over temperature"));
}

TEST_F(EventPageTest, LogKeepsTheNewestHundredLinesWithTheNewOneShown)
{
    Open();
    SelectTab(4);
    seams.clock.time = {2024, 2, 4, 29, 23, 58, 1, 2};
    const std::wstring added = L"2024/02/29 23:58:01:002 ==> Lower temperature";
    struct
    {
        int before;
        const wchar_t* first; // the top line afterwards
    } const cases[] = {{0, nullptr}, {99, L"old 0"}, {100, L"old 1"}, {120, L"old 21"}};
    for (const auto& c : cases)
    {
        ::SendMessageW(List(), LB_RESETCONTENT, 0, 0);
        for (int i = 0; i < c.before; ++i)
        {
            std::wstring line = L"old " + std::to_wstring(i);
            ::SendMessageW(List(), LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(line.c_str()));
        }
        Alarm(0x08);

        std::vector<std::wstring> log = Log();
        const int count = static_cast<int>(log.size());
        EXPECT_EQ(count, std::min(c.before + 1, 100)) << c.before << " lines before";
        EXPECT_EQ(log.back(), added) << c.before << " lines before";
        if (c.first)
        {
            EXPECT_EQ(log.front(), c.first) << c.before << " lines before";
        }
        EXPECT_EQ(::SendMessageW(List(), LB_GETCARETINDEX, 0, 0), count - 1);

        RECT client = {};
        RECT item = {};
        ::GetClientRect(List(), &client);
        ::SendMessageW(List(), LB_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&item));
        EXPECT_TRUE(item.top < client.bottom && item.bottom > client.top)
            << "the new line is scrolled into view, " << c.before << " lines before";
    }
}

TEST_F(EventPageTest, AlarmsWhileAnotherTabIsShownAreThereWhenEventIsChosen)
{
    Open();
    Alarm(0x01);
    SelectTab(2);
    Alarm(0x08);
    SelectTab(4);
    EXPECT_TRUE(::IsWindowVisible(List()));
    EXPECT_THAT(Log(), ElementsAre(kStamp + L"Over voltage", kStamp + L"Lower temperature"));
}

TEST_F(EventPageTest, AlarmsFromOtherThreadsAreAllLoggedOnTheUserInterfaceThread)
{
    Open();
    UseRecordingClock();
    SystemAlarmCallBackProc callback = device.RegisteredCallback();

    // Four threads at once, each with an alarm of its own, 20 times: 80 lines, none lost.
    auto runThreads = [&](int rounds)
    {
        std::vector<std::unique_ptr<SignallingThread>> threads;
        std::mutex idsMutex;
        std::set<DWORD> ids;
        for (int bit = 0; bit < 4; ++bit)
            threads.push_back(std::make_unique<SignallingThread>(
                [callback, bit, rounds, &idsMutex, &ids]
                {
                    {
                        std::lock_guard lock(idsMutex);
                        ids.insert(::GetCurrentThreadId());
                    }
                    for (int i = 0; i < rounds; ++i)
                        callback(1 << bit);
                }));
        std::vector<HANDLE> handles;
        for (const auto& thread : threads)
            handles.push_back(thread->Done());
        EXPECT_TRUE(PumpMessagesUntil(handles, 10000));
        return ids;
    };

    std::set<DWORD> ids = runThreads(20);
    // Every time stamp was taken on an alarm thread, when the alarm came.
    EXPECT_EQ(recordingClock.Threads(), ids);
    std::vector<std::wstring> log = Log();
    ASSERT_EQ(log.size(), 80u);
    for (const wchar_t* text :
         {L"Over voltage", L"Lower voltage", L"Over temperature", L"Lower temperature"})
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::wstring& line) { return line.ends_with(text); }),
                  20)
            << "lines of " << testing::PrintToString(std::wstring(text));

    // Past the cap from several threads at once: still exactly 100.
    runThreads(20);
    EXPECT_EQ(Log().size(), 100u);
    EXPECT_EQ(::SendMessageW(List(), LB_GETCARETINDEX, 0, 0), 99);
}

TEST_F(EventPageTest, ABusyUserInterfaceThreadHoldsNoAlarmThreadAndLosesNoLine)
{
    Open();
    UseRecordingClock();
    SystemAlarmCallBackProc callback = device.RegisteredCallback();
    // Busy: this thread handles no messages while the alarms come, past the log's 100 lines.
    SignallingThread thread(
        [callback]
        {
            for (int i = 0; i < 30; ++i)
                callback(0x0F);
        });
    EXPECT_EQ(::WaitForSingleObject(thread.Done(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(Log().empty());

    // Once it handles messages again the log holds the newest 100 lines, in the order they came.
    EXPECT_TRUE(PumpMessagesUntil({}, 0));
    std::vector<std::wstring> log = Log();
    ASSERT_EQ(log.size(), 100u);
    // The clock stamps 120 lines a millisecond apart from 045; the newest 100 start at 065.
    EXPECT_EQ(log.front(), L"2024/01/05 09:03:07:065 ==> Over voltage");
    EXPECT_EQ(log.back(), L"2024/01/05 09:03:07:164 ==> Lower temperature");
    EXPECT_EQ(::SendMessageW(List(), LB_GETCARETINDEX, 0, 0), 99);
}

namespace
{
// Closes the main window when the page has taken its Nth batch of alarm lines, in the middle of
// the stream of lines from the alarm threads (as a click on the close box would be), and counts
// the batches that reach the page afterwards.
struct CloseAfterBatches
{
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        const auto* pMsg = reinterpret_cast<const MSG*>(lParam);
        // The page's private message that adds the queued lines, as this thread takes it.
        if (nCode == HC_ACTION && wParam == PM_REMOVE && pMsg->hwnd == s_pThis->hPage &&
            pMsg->message == WM_APP + 1 && ++s_pThis->nBatches == s_pThis->nCloseAt)
        {
            s_pThis->nCallbacksAtClose = s_pThis->pCallbacks->load();
            ::DestroyWindow(s_pThis->hMain);
        }
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    CloseAfterBatches(HWND hMainWnd, HWND hPageWnd, int nAt, const std::atomic<int>* pDone)
        : hMain(hMainWnd), hPage(hPageWnd), nCloseAt(nAt), pCallbacks(pDone)
    {
        s_pThis = this;
        hHook = ::SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~CloseAfterBatches()
    {
        ::UnhookWindowsHookEx(hHook);
        s_pThis = nullptr;
    }

    HWND hMain;
    HWND hPage;
    int nCloseAt;
    const std::atomic<int>* pCallbacks;
    int nBatches = 0;
    std::atomic<int> nCallbacksAtClose{-1};
    HHOOK hHook = nullptr;
    static inline CloseAfterBatches* s_pThis = nullptr;
};
} // namespace

TEST_F(EventPageTest, ClosingWhileSeveralThreadsReportAlarmsEndsCleanlyAndInBoundedTime)
{
    Open();
    SystemAlarmCallBackProc callback = device.RegisteredCallback();
    constexpr int kThreads = 4;
    constexpr int kCloseAt = 20;
    constexpr int kAfterClose = 4000;
    std::atomic<int> callbacksDone{0};
    CloseAfterBatches closer(dlg->m_hWnd, dlg->m_dlgTab5.m_hWnd, kCloseAt, &callbacksDone);

    const ULONGLONG start = ::GetTickCount64();
    std::vector<std::unique_ptr<SignallingThread>> threads;
    std::vector<HANDLE> handles;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.push_back(std::make_unique<SignallingThread>(
            [&]
            {
                // The alarms go on until thousands have come after the close.
                while (::GetTickCount64() - start < 5000)
                {
                    callback(0x0F);
                    const int done = ++callbacksDone;
                    const int atClose = closer.nCallbacksAtClose;
                    if (atClose >= 0 && done >= atClose + kAfterClose)
                        break;
                }
            }));
        handles.push_back(threads.back()->Done());
    }
    EXPECT_TRUE(PumpMessagesUntil(handles, 10000));
    EXPECT_LT(::GetTickCount64() - start, 5000u);

    EXPECT_EQ(dlg->m_hWnd, nullptr) << "the window was closed";
    EXPECT_GE(closer.nCallbacksAtClose, 0);
    EXPECT_GE(callbacksDone, closer.nCallbacksAtClose + kAfterClose);
    EXPECT_EQ(closer.nBatches, kCloseAt) << "no line reached the page after it was closed";
}

TEST_F(EventPageTest, AlarmsAfterThePageIsGoneGoNowhereAndANewPageGetsThem)
{
    Open();
    SystemAlarmCallBackProc callback = device.RegisteredCallback();
    ::DestroyWindow(dlg->m_hWnd);
    dlg.reset();
    theApp.m_pMainWnd = nullptr;

    callback(0x0F);
    {
        SignallingThread thread([callback] { callback(0x0F); });
        EXPECT_TRUE(PumpMessagesUntil({thread.Done()}, 5000));
    }

    Open();
    Alarm(0x02);
    EXPECT_THAT(Log(), ElementsAre(kStamp + L"Lower voltage"));
}
