// The alarm path in one process: the real main window, built from its templates, on a fake device
// and real timers, while a foreign thread reports alarms as fast as it can. It measures the alarms
// per second from the first one until the last one's line is in the list, and how soon the
// user-interface thread answers a message sent to it during the burst. For comparison it does the
// same with a bare window whose handler does nothing: the least one cross-thread message per line
// can cost here.
//
// Measures one round and prints it for the driver (bench/AlarmRound.h), which runs as many
// rounds, one process each, as it combines.
#include <atomic>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "bench/AlarmRound.h"
#include "support/Child.h"
#include "app/Quorvex_Utility.h"
#include "app/Quorvex_UtilityDlg.h"
#include "support/Statistics.h"
#include "events/EventPage.h"
#include "res/resource.h"
#include "support/FakeDevice.h"

namespace
{
constexpr UINT kProbeTimeoutMs = 5000;
constexpr UINT kSinkMessage = WM_APP + 7;

struct Burst
{
    int lines = 0;
    double linesPerSecond = 0;
    std::vector<double> answersMs; // answer times of the messages sent during the burst
};

// A burst's figures, as the driver reads them.
AlarmBurst Figures(const Burst& burst)
{
    return {burst.linesPerSecond, Median(burst.answersMs), Percentile(burst.answersMs, 95),
            double(burst.answersMs.size()), double(burst.lines)};
}

// Sends `count` alarms from this thread with report(), or as many as fit in `limitMs`, while
// another thread keeps sending a harmless message to `probed` and times each answer. Then it
// reports one more with finish(), and the burst ends when landed() says that one has arrived.
template <class Report, class Finish, class Landed>
Burst RunBurst(HWND probed, int count, double limitMs, Report report, Finish finish, Landed landed)
{
    Burst burst;
    std::atomic<bool> stop{false};
    struct Probe
    {
        double start;
        double answer;
    };
    std::vector<Probe> probes;
    probes.reserve(4096);
    std::thread prober(
        [&]
        {
            while (!stop)
            {
                const double start = NowMs();
                DWORD_PTR result = 0;
                SendMessageTimeoutW(probed, WM_NULL, 0, 0, SMTO_NORMAL, kProbeTimeoutMs, &result);
                probes.push_back({start, NowMs() - start});
                Sleep(2);
            }
        });
    Sleep(20);
    const double begin = NowMs();
    double end = begin;
    while (burst.lines < count && end - begin < limitMs)
    {
        report();
        ++burst.lines;
        end = NowMs();
    }
    finish();
    ++burst.lines;
    while (!landed() && NowMs() - begin < limitMs + kProbeTimeoutMs)
        Sleep(1);
    end = NowMs();
    stop = true;
    prober.join();
    burst.linesPerSecond = burst.lines / ((end - begin) / 1000.0);
    for (const Probe& probe : probes)
        if (probe.start >= begin && probe.start + probe.answer <= end)
            burst.answersMs.push_back(probe.answer);
    return burst;
}

// Answers every message and does nothing: the baseline of one cross-thread send per line.
class Sink
{
public:
    Sink()
    {
        m_thread = std::thread(
            [this]
            {
                WNDCLASSW windowClass = {};
                windowClass.lpfnWndProc = DefWindowProcW;
                windowClass.hInstance = GetModuleHandleW(nullptr);
                windowClass.lpszClassName = L"QuorvexBenchSink";
                RegisterClassW(&windowClass);
                m_hWnd = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10,
                                         10, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
                m_nThreadId = GetCurrentThreadId();
                SetEvent(m_hReady);
                MSG msg;
                while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                    DispatchMessageW(&msg);
                DestroyWindow(m_hWnd);
            });
        WaitForSingleObject(m_hReady, INFINITE);
    }
    ~Sink()
    {
        PostThreadMessageW(m_nThreadId, WM_QUIT, 0, 0);
        m_thread.join();
        CloseHandle(m_hReady);
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    HWND Window() const { return m_hWnd; }

private:
    HANDLE m_hReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND m_hWnd = nullptr;
    DWORD m_nThreadId = 0;
    std::thread m_thread;
};

void SelectTab(HWND hTab, int nIndex)
{
    ChooseTab(hTab, nIndex, kProbeTimeoutMs);
    Sleep(100);
}

std::wstring LastLine(HWND hList)
{
    const LRESULT count = SendMessageW(hList, LB_GETCOUNT, 0, 0);
    if (count <= 0)
        return {};
    wchar_t line[128] = {};
    if (SendMessageW(hList, LB_GETTEXTLEN, WPARAM(count - 1), 0) >= LRESULT(std::size(line)))
        return {};
    SendMessageW(hList, LB_GETTEXT, WPARAM(count - 1), LPARAM(line));
    return line;
}

struct Options
{
    int alarms = 20000;
    // With the page shown each burst stops after this long: a list that repainted its scroll bar
    // for every line would take minutes under Wine.
    double shownLimitSeconds = 10;
    double sustainedSeconds = 2;
};

void Measure(CQuorvex_UtilityDlg& dlg, const Options& options, AlarmRound& results)
{
    for (int waited = 0; !(dlg.m_hWnd && IsWindowVisible(dlg.m_hWnd)); waited += 10)
    {
        if (waited > 30000)
        {
            results.problem = "the main window did not appear";
            return;
        }
        Sleep(10);
    }
    Sleep(700); // the first staged refresh ends; the live poll goes on throughout
    const HWND hMain = dlg.m_hWnd;
    const HWND hTab = GetDlgItem(hMain, IDC_TAB_PAGES);
    const HWND hList = dlg.m_dlgTab5.m_listEvent.m_hWnd;

    // At rest: how soon the thread answers with nothing else to do.
    std::vector<double> idleAnswers;
    {
        std::atomic<bool> stop{false};
        std::thread prober(
            [&]
            {
                while (!stop)
                {
                    const double start = NowMs();
                    DWORD_PTR result = 0;
                    SendMessageTimeoutW(hMain, WM_NULL, 0, 0, SMTO_NORMAL, kProbeTimeoutMs,
                                        &result);
                    idleAnswers.push_back(NowMs() - start);
                    Sleep(2);
                }
            });
        Sleep(1000);
        stop = true;
        prober.join();
    }
    results.idleAnswerMedian = Median(idleAnswers);
    results.idleAnswerP95 = Percentile(idleAnswers, 95);

    Sink sink;
    {
        results.baseline = Figures(RunBurst(
            sink.Window(), options.alarms, 1e12,
            [&]
            {
                DWORD_PTR result = 0;
                SendMessageTimeoutW(sink.Window(), kSinkMessage, 0, 0, SMTO_NORMAL, 1000, &result);
            },
            [] {}, [] { return true; }));
        // The bursts of 20,000, and alarms without pause for a while: the latter gives many
        // answers to judge the user-interface thread by.
        const struct
        {
            bool shown;
            int count;
            double limitMs;
            AlarmBurst& figures;
        } bursts[] = {
            {true, options.alarms, options.shownLimitSeconds * 1000, results.shown},
            {false, options.alarms, 1e12, results.hidden},
            {true, INT_MAX, options.sustainedSeconds * 1000, results.sustained},
        };
        for (const auto& kind : bursts)
        {
            const bool shown = kind.shown;
            SelectTab(hTab, shown ? 4 : 0);
            if (bool(IsWindowVisible(dlg.m_dlgTab5.m_hWnd)) != bool(shown))
                results.problem = "the Event page could not be shown and hidden";
            // The burst ends with another alarm, so that its line tells when all are in.
            Burst burst = RunBurst(
                hMain, kind.count, kind.limitMs, [] { SystemAlarmCallBack(0x01); },
                [] { SystemAlarmCallBack(0x08); },
                [&]
                {
                    DWORD_PTR result = 0;
                    SendMessageTimeoutW(hList, WM_NULL, 0, 0, SMTO_NORMAL, kProbeTimeoutMs,
                                        &result);
                    return LastLine(hList).ends_with(L" ==> Lower temperature");
                });
            kind.figures = Figures(burst);
            const LRESULT count = SendMessageW(hList, LB_GETCOUNT, 0, 0);
            if (count != 100 || !LastLine(hList).ends_with(L" ==> Lower temperature"))
                results.problem = "after a burst the log holds " + std::to_string(count) +
                                  " lines and does not end with the burst's last line";
            // The next burst must not be taken for done by this one's last line.
            SystemAlarmCallBack(0x01);
            for (int waited = 0; LastLine(hList).ends_with(L" ==> Lower temperature"); ++waited)
                if (waited > int(kProbeTimeoutMs))
                {
                    results.problem = "a line after a burst never reached the log";
                    break;
                }
                else
                    Sleep(1);
        }
    }
}

Options ParseOptions(int argc, wchar_t** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::wstring name = argv[i];
        const int value = _wtoi(argv[i + 1]);
        if (name == L"--alarms" && value > 0)
            options.alarms = value;
        else if (name == L"--shown-seconds" && value > 0)
            options.shownLimitSeconds = value;
    }
    return options;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    const Options options = ParseOptions(argc, argv);
    INITCOMMONCONTROLSEX initControls = {sizeof(initControls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&initControls);

    FakeDevice device;
    AlarmRound results;
    {
        CQuorvex_UtilityDlg dlg;
        theApp.m_pMainWnd = &dlg;
        std::thread controller(
            [&]
            {
                Measure(dlg, options, results);
                for (int waited = 0; !dlg.m_hWnd && waited < 30000; waited += 10)
                    Sleep(10);
                PostMessageW(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
            });
        dlg.DoModal();
        controller.join();
        theApp.m_pMainWnd = nullptr;
    }

    PrintRound(results);
    std::fflush(stdout);
    return results.problem.empty() ? 0 : 1;
}
