#include "events/EventPage.h"

#include "device/EventLog.h"
#include "device/PcClock.h"
#include "device/Quorvex.h"
#include "device/SettingTexts.h"
#include "res/resource.h"

// Alarms come on any thread (the library's, or this one inside a device call), also while or after
// the page is destroyed, so the alarm side never touches the page object. It stamps the line,
// queues it and posts one message to the page window unless one is already on its way; the
// handler takes every queued line at once and makes the whole list change (trim, insert, caret) on
// the user-interface thread. An alarm thread therefore never waits for the window, and a burst
// costs one message and one redraw per batch instead of per line. Only the newest 100 lines are
// queued: an older one would be trimmed from the list anyway. The queue and the window handle are
// plain data under a slim lock, so nothing is torn down under a late alarm thread at exit.

CEventPage* g_pEventPage = nullptr;

namespace
{
constexpr UINT WM_ADD_EVENT_LOG = WM_APP + 1;
constexpr int kMaxLines = 100;

struct PendingLine
{
    LPCWSTR text;
    SYSTEMTIME time;
};

// Shared between the alarm threads and the user-interface thread; guarded by s_lock.
SRWLOCK s_lock = SRWLOCK_INIT;
HWND s_hEventPage = nullptr;
bool s_bPosted = false;
PendingLine s_pending[kMaxLines];
int s_nOldest = 0;
int s_nPending = 0;

class PendingLock
{
public:
    PendingLock() { ::AcquireSRWLockExclusive(&s_lock); }
    ~PendingLock() { ::ReleaseSRWLockExclusive(&s_lock); }
    PendingLock(const PendingLock&) = delete;
    PendingLock& operator=(const PendingLock&) = delete;
};

// A new page starts with an empty queue and no message on its way.
void PublishPage(HWND hPage)
{
    PendingLock lock;
    s_hEventPage = hPage;
    s_bPosted = false;
    s_nOldest = 0;
    s_nPending = 0;
}

// Copies the queued lines, oldest first, and empties the queue; returns how many.
int TakePending(PendingLine (&lines)[kMaxLines])
{
    PendingLock lock;
    for (int i = 0; i < s_nPending; ++i)
        lines[i] = s_pending[(s_nOldest + i) % kMaxLines];
    const int count = s_nPending;
    s_nOldest = 0;
    s_nPending = 0;
    s_bPosted = false;
    return count;
}
} // namespace

const CRuntimeClass CEventPage::classCEventPage = {"CEventPage", &CDialog::classCDialog};

CEventPage::CEventPage() : CDialog(IDD_EVENT_PAGE) {}

const CRuntimeClass* CEventPage::GetRuntimeClass() const
{
    return &classCEventPage;
}

const MessageMap* CEventPage::GetMessageMap() const
{
    static const MessageMap map{CDialog::GetThisMessageMap(),
                                {
                                    MapMessage(WM_ADD_EVENT_LOG, &CEventPage::OnAddEventLog),
                                    MapMessage(WM_DESTROY, &CEventPage::OnDestroy),
                                }};
    return &map;
}

void CEventPage::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_EVENT, m_listEvent);
}

BOOL CEventPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    g_pEventPage = this;
    // Published before the registration: the library may report an alarm straight away.
    PublishPage(m_hWnd);
    RegisterSystemAlarmCallBackFunction(SystemAlarmCallBack);
    m_listEvent.ModifyStyle(LBS_SORT, 0);
    return TRUE;
}

void CEventPage::OnDestroy()
{
    {
        PendingLock lock;
        if (s_hEventPage == m_hWnd)
            s_hEventPage = nullptr;
    }
    CDialog::OnDestroy();
}

LRESULT CEventPage::OnAddEventLog(WPARAM, LPARAM)
{
    PendingLine lines[kMaxLines];
    const int count = TakePending(lines);
    if (count == 0)
        return 0;

    // Each change of a shown list box updates and repaints its scroll bar: the batch is drawn
    // once, when it is all in.
    m_listEvent.SendMessage(WM_SETREDRAW, FALSE);
    int nIndex = 0;
    for (int i = 0; i < count; ++i)
    {
        const std::wstring line = EventLogLine(lines[i].time, lines[i].text);
        while (m_listEvent.GetCount() >= kMaxLines)
            m_listEvent.DeleteString(0);
        // An explicit index never sorts, so the newest line goes to the bottom.
        nIndex = m_listEvent.InsertString(m_listEvent.GetCount(), line.c_str());
    }
    m_listEvent.SetCaretIndex(nIndex, TRUE);
    m_listEvent.SendMessage(WM_SETREDRAW, TRUE);
    ::InvalidateRect(m_listEvent.m_hWnd, nullptr, TRUE);
    return 0;
}

void SystemAlarmCallBack(int alarmBits)
{
    static AlarmEvents alarmEvents(DeviceUser::Window);
    const BYTE bits = static_cast<BYTE>(alarmBits);
    alarmEvents.Alarm(bits);
    for (const AlarmText& alarm : kAlarmTexts)
        if (bits & alarm.mask)
            AddEventLog(alarm.text);
}

void AddEventLog(LPCWSTR lpszText)
{
    SYSTEMTIME now = {};
    PcLocalTime(&now);
    HWND hPage = nullptr;
    bool bPost = false;
    {
        PendingLock lock;
        if (!s_hEventPage)
            return;
        if (s_nPending == kMaxLines)
        {
            s_nOldest = (s_nOldest + 1) % kMaxLines;
            --s_nPending;
        }
        s_pending[(s_nOldest + s_nPending) % kMaxLines] = {lpszText, now};
        ++s_nPending;
        hPage = s_hEventPage;
        bPost = !s_bPosted;
        s_bPosted = true;
    }
    // An alarm on the page's own thread (inside a device call) is logged before the call returns.
    if (::GetWindowThreadProcessId(hPage, nullptr) == ::GetCurrentThreadId())
        ::SendMessageW(hPage, WM_ADD_EVENT_LOG, 0, 0);
    else if (bPost && !::PostMessageW(hPage, WM_ADD_EVENT_LOG, 0, 0))
    {
        // The window is gone; a page made later starts with an empty queue anyway.
        PendingLock lock;
        s_bPosted = false;
    }
}
