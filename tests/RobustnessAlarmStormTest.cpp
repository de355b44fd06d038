// 100,000 alarms from four threads at once: the log keeps exactly the newest 100 lines in the
// order each thread reported them, the window keeps answering, and closing it mid-storm is clean.
#include "tests/support/MainWindowFixture.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "tests/support/MessagePump.h"
#include "support/Statistics.h"

namespace
{
constexpr int kThreads = 4;
constexpr int kAlarmsPerThread = 25000;
constexpr int kAlarms = kThreads * kAlarmsPerThread;

// Which storm thread took a time stamp, and its how-many-th: the year tells the thread
// (2000 + index; 1999 for any other thread) and minute, second and millisecond the sequence.
thread_local int t_nStormThread = -1;
thread_local int t_nStormSequence = 0;

class StormClock : public IPcClock
{
public:
    void GetLocalTime(SYSTEMTIME* pTime) override
    {
        const int sequence = t_nStormSequence++;
        *pTime = {};
        pTime->wYear = static_cast<WORD>(2000 + t_nStormThread);
        pTime->wMonth = 1;
        pTime->wDay = 1;
        pTime->wMinute = static_cast<WORD>(sequence / 60000);
        pTime->wSecond = static_cast<WORD>(sequence / 1000 % 60);
        pTime->wMilliseconds = static_cast<WORD>(sequence % 1000);
    }
};

struct Stamp
{
    int thread;
    int sequence;
};

bool ParseLine(const std::wstring& line, Stamp* pStamp)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    if (swscanf(line.c_str(), L"%d/%d/%d %d:%d:%d:%d", &year, &month, &day, &hour, &minute, &second,
                &ms) != 7 ||
        !line.ends_with(L" ==> Over voltage"))
        return false;
    pStamp->thread = year - 2000;
    pStamp->sequence = (minute * 60 + second) * 1000 + ms;
    return true;
}

// Four alarm threads, released together, each reporting kAlarmsPerThread single alarms.
class AlarmStorm
{
public:
    // afterEach, when given, runs on the alarm thread after each alarm with the number done.
    explicit AlarmStorm(SystemAlarmCallBackProc callback,
                        std::function<void(int)> afterEach = nullptr)
        : m_hStart(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        for (int i = 0; i < kThreads; ++i)
            m_threads.push_back(std::make_unique<SignallingThread>(
                [this, callback, afterEach, i]
                {
                    t_nStormThread = i;
                    t_nStormSequence = 0;
                    if (::WaitForSingleObject(m_hStart, 10000) != WAIT_OBJECT_0)
                        return;
                    for (int n = 0; n < kAlarmsPerThread; ++n)
                    {
                        callback(0x01);
                        const int done = ++callbacksDone;
                        if (afterEach)
                            afterEach(done);
                    }
                }));
    }
    ~AlarmStorm()
    {
        ::SetEvent(m_hStart); // a thread never released would wait out its ten seconds
        m_threads.clear();
        ::CloseHandle(m_hStart);
    }

    void Start()
    {
        startMs = NowMs();
        ::SetEvent(m_hStart);
    }
    std::vector<HANDLE> Handles() const
    {
        std::vector<HANDLE> handles;
        for (const auto& thread : m_threads)
            handles.push_back(thread->Done());
        return handles;
    }

    std::atomic<int> callbacksDone{0};
    double startMs = 0;

private:
    HANDLE m_hStart;
    std::vector<std::unique_ptr<SignallingThread>> m_threads;
};

// Tells when this thread retrieves a message posted to a window, as it would a click.
class PostedMessageWatch
{
public:
    static constexpr UINT kMarker = WM_APP + 0x300;

    PostedMessageWatch() : m_hSeen(::CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
        s_pThis = this;
        m_hHook = ::SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~PostedMessageWatch()
    {
        ::UnhookWindowsHookEx(m_hHook);
        s_pThis = nullptr;
        ::CloseHandle(m_hSeen);
    }
    PostedMessageWatch(const PostedMessageWatch&) = delete;
    PostedMessageWatch& operator=(const PostedMessageWatch&) = delete;

    // From another thread: posts the marker and waits until it is retrieved; the time that took
    // in ms, or the time given when it was not retrieved by then.
    double PostAndWait(HWND hWnd, DWORD timeoutMs)
    {
        const double before = NowMs();
        ::PostMessageW(hWnd, kMarker, 0, 0);
        if (::WaitForSingleObject(m_hSeen, timeoutMs) != WAIT_OBJECT_0)
            return timeoutMs;
        return m_seenMs - before;
    }

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        auto* pMsg = reinterpret_cast<MSG*>(lParam);
        if (nCode == HC_ACTION && wParam == PM_REMOVE && pMsg->message == kMarker && s_pThis)
        {
            s_pThis->m_seenMs = NowMs();
            ::SetEvent(s_pThis->m_hSeen);
            pMsg->message = WM_NULL;
        }
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    HANDLE m_hSeen;
    HHOOK m_hHook = nullptr;
    std::atomic<double> m_seenMs{0};
    static inline PostedMessageWatch* s_pThis = nullptr;
};

class RobustnessAlarmStormTest : public MainWindowTest
{
protected:
    RobustnessAlarmStormTest() { seams.UseClock(stormClock); }

    StormClock& stormClock = seams.Keep<StormClock>();
};
} // namespace

TEST_F(RobustnessAlarmStormTest, HundredThousandAlarmsKeepTheNewestHundredAndTheWindowAnswers)
{
    Open();
    const HWND hMain = dlg->m_hWnd;
    const HWND hList = dlg->m_dlgTab5.m_listEvent.m_hWnd;
    AlarmStorm storm(device.RegisteredCallback());

    // A fifth thread keeps asking the main window for an answer while the storm lasts: a sent
    // message, as another program would send, and a posted one, as a click would come.
    std::vector<double> answers;
    std::vector<double> postedAnswers;
    PostedMessageWatch watch;
    std::atomic<bool> stormOver{false};
    HANDLE hStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool finished = false;
    double stormMs = 0;
    {
        SignallingThread asker(
            [&]
            {
                while (!stormOver)
                {
                    const double before = NowMs();
                    DWORD_PTR result = 0;
                    ::SendMessageTimeoutW(hMain, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
                    answers.push_back(NowMs() - before);
                    postedAnswers.push_back(watch.PostAndWait(hMain, 30000));
                    ::WaitForSingleObject(hStop, 5);
                }
            });
        storm.Start();
        finished = PumpMessagesUntil(storm.Handles(), 50000);
        stormMs = NowMs() - storm.startMs;
        stormOver = true;
        ::SetEvent(hStop);
    }
    ::CloseHandle(hStop);
    ASSERT_TRUE(finished) << storm.callbacksDone << " of " << kAlarms << " alarms in " << stormMs
                          << " ms";
    std::printf("[ storm    ] %d alarms in %.0f ms, %.0f lines/s\n", kAlarms, stormMs,
                kAlarms * 1000.0 / stormMs);
    std::printf("[ storm    ] %zu sent messages answered: median %.2f ms, 95th percentile %.2f ms, "
                "max %.2f ms\n",
                answers.size(), Median(answers), Percentile(answers, 95), Percentile(answers, 100));
    std::printf("[ storm    ] %zu posted messages retrieved: median %.2f ms, 95th percentile "
                "%.2f ms, max %.2f ms\n",
                postedAnswers.size(), Median(postedAnswers), Percentile(postedAnswers, 95),
                Percentile(postedAnswers, 100));
    // The storm lasts tens of milliseconds: a few answers come in that time.
    EXPECT_GE(answers.size(), 1u);
    EXPECT_LE(Median(answers), 50.0);

    const std::vector<std::wstring> lines = ListItems(hList);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(::SendMessageW(hList, LB_GETCARETINDEX, 0, 0), 99);
    // Each thread's lines are in its own order, and once a thread has a line in the log all its
    // later ones are there too: the log is the newest 100, with nothing lost or out of place.
    std::map<int, std::vector<int>> sequences;
    for (const std::wstring& line : lines)
    {
        Stamp stamp{};
        ASSERT_TRUE(ParseLine(line, &stamp)) << testing::PrintToString(line);
        ASSERT_TRUE(stamp.thread >= 0 && stamp.thread < kThreads) << testing::PrintToString(line);
        sequences[stamp.thread].push_back(stamp.sequence);
    }
    for (const auto& [thread, seen] : sequences)
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], kAlarmsPerThread - static_cast<int>(seen.size() - i))
                << "thread " << thread << ", its line " << i << " of " << seen.size();
}

TEST_F(RobustnessAlarmStormTest, ClosingInTheMiddleOfTheStormEndsCleanlyAndTheThreadsFinish)
{
    constexpr int kCloseAfter = 20000;
    std::unique_ptr<AlarmStorm> storm;
    HWND hMain = nullptr;
    double closeMs = 0;
    int callbacksAtDisconnect = -1;
    device.onCall = [&](const std::string& name)
    {
        // The window is up and the callback registered: let the storm begin. It reaches the page
        // once the modal loop runs.
        if (name == "Connect")
        {
            hMain = AfxGetMainWnd()->m_hWnd;
            storm->Start();
        }
        else if (name == "Disconnect")
            callbacksAtDisconnect = storm->callbacksDone;
    };
    // Registered by the page's initialisation; the threads take it only once released.
    SystemAlarmCallBackProc callback = [](int bits)
    { FakeDevice::Current()->RegisteredCallback()(bits); };
    // A click on the close box, as the user would give it, in the middle of the storm.
    auto closeMidStorm = [&](int done)
    {
        if (done != kCloseAfter)
            return;
        closeMs = NowMs();
        ::PostMessageW(hMain, WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    storm = std::make_unique<AlarmStorm>(callback, closeMidStorm);

    EXPECT_FALSE(theApp.InitInstance());
    const double closedMs = NowMs();
    const bool finished = PumpMessagesUntil(storm->Handles(), 5000);
    const double afterCloseMs = NowMs() - closedMs;
    std::printf("[ storm    ] closed %.1f ms after the click, %d of %d alarms reported by then; "
                "alarm threads done %.1f ms after the close\n",
                closedMs - closeMs, callbacksAtDisconnect, kAlarms, afterCloseMs);
    EXPECT_TRUE(finished) << storm->callbacksDone << " of " << kAlarms << " alarms";
    EXPECT_EQ(device.CountOf("Disconnect"), 1);
    EXPECT_GE(callbacksAtDisconnect, kCloseAfter);
    // Alarm threads never wait for the window, so the storm may be over by then; the close must
    // not have waited for the lines it brought.
    EXPECT_LT(closedMs - closeMs, 2000.0) << "the close waited for the storm";
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}
