#include "events/DialogConfigTab5.h"

#include <atomic>
#include <cwchar>
#include <iterator>

#include "device/Quorvex.h"
#include "res/resource.h"

// Alarms come on any thread (the library's, or this one inside a device call), also while or after
// the page is destroyed, so the alarm side never touches the page object. It sends one message to
// the page window, whose handler makes the whole list change (trim, insert, caret) on the
// user-interface thread: separate cross-thread sends would let two alarm threads interleave
// between the count and the insert. The message carries only a static text and the packed time
// stamp, so nothing dangles if it is handled late. The window handle is published before the
// callback is registered and withdrawn when the window is destroyed. The send times out so that a
// busy or waiting user-interface thread (a library may join its callback thread in Disconnect)
// never holds an alarm thread; at worst that line is lost.

CDialogConfigTab5* g_pEventPage = nullptr;

namespace
{
constexpr UINT WM_ADD_EVENT_LOG = WM_APP + 1;
constexpr int kMaxLines = 100;
constexpr UINT kSendTimeout = 1000; // ms
// While alarms keep coming the list is redrawn at most this often: each change of a list box
// updates its scroll bar, and a shown one repaints it, which costs milliseconds under Wine.
constexpr UINT_PTR kRedrawTimer = 3;
constexpr UINT kRedrawDelay = 50; // ms

std::atomic<HWND> s_hEventPage{nullptr};

struct Alarm
{
    BYTE mask;
    LPCWSTR text;
};

constexpr Alarm kAlarms[] = {
    {0x01, L"Over voltage"},
    {0x02, L"Lower voltage"},
    {0x04, L"Over temperature"},
    {0x08, L"Lower temperature"},
};

// Field widths, from the millisecond up: 10, 6, 6, 5, 5, 4 and 16 bits, 52 in all.
static_assert(sizeof(LPARAM) == 8, "the time stamp is packed into a 64-bit LPARAM");

LPARAM PackTime(const SYSTEMTIME& time)
{
    ULONGLONG packed = time.wYear;
    packed = (packed << 4) | (time.wMonth & 0xFu);
    packed = (packed << 5) | (time.wDay & 0x1Fu);
    packed = (packed << 5) | (time.wHour & 0x1Fu);
    packed = (packed << 6) | (time.wMinute & 0x3Fu);
    packed = (packed << 6) | (time.wSecond & 0x3Fu);
    packed = (packed << 10) | (time.wMilliseconds & 0x3FFu);
    return static_cast<LPARAM>(packed);
}

SYSTEMTIME UnpackTime(LPARAM lParam)
{
    ULONGLONG packed = static_cast<ULONGLONG>(lParam);
    SYSTEMTIME time = {};
    time.wMilliseconds = static_cast<WORD>(packed & 0x3FFu);
    packed >>= 10;
    time.wSecond = static_cast<WORD>(packed & 0x3Fu);
    packed >>= 6;
    time.wMinute = static_cast<WORD>(packed & 0x3Fu);
    packed >>= 6;
    time.wHour = static_cast<WORD>(packed & 0x1Fu);
    packed >>= 5;
    time.wDay = static_cast<WORD>(packed & 0x1Fu);
    packed >>= 5;
    time.wMonth = static_cast<WORD>(packed & 0xFu);
    packed >>= 4;
    time.wYear = static_cast<WORD>(packed & 0xFFFFu);
    return time;
}
} // namespace

const CRuntimeClass CDialogConfigTab5::classCDialogConfigTab5 = {"CDialogConfigTab5",
                                                                 &CDialog::classCDialog};

CDialogConfigTab5::CDialogConfigTab5() : CDialog(IDD_DIALOG_CONFIG_TAB5) {}

const CRuntimeClass* CDialogConfigTab5::GetRuntimeClass() const
{
    return &classCDialogConfigTab5;
}

const MessageMap* CDialogConfigTab5::GetMessageMap() const
{
    static const MessageMap map{CDialog::GetThisMessageMap(),
                                {
                                    MapMessage(WM_ADD_EVENT_LOG, &CDialogConfigTab5::OnAddEventLog),
                                    MapMessage(WM_DESTROY, &CDialogConfigTab5::OnDestroy),
                                    MapTimer(&CDialogConfigTab5::OnTimer),
                                }};
    return &map;
}

void CDialogConfigTab5::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LIST_EVENT, m_listEvent);
}

BOOL CDialogConfigTab5::OnInitDialog()
{
    CDialog::OnInitDialog();
    g_pEventPage = this;
    // Published before the registration: the library may report an alarm straight away.
    s_hEventPage = m_hWnd;
    RegisterSystemAlarmCallBackFunction(SystemAlarmCallBack);
    m_listEvent.ModifyStyle(LBS_SORT, 0);
    return TRUE;
}

void CDialogConfigTab5::OnDestroy()
{
    HWND hThis = m_hWnd;
    s_hEventPage.compare_exchange_strong(hThis, nullptr);
    CDialog::OnDestroy();
}

LRESULT CDialogConfigTab5::OnAddEventLog(WPARAM wParam, LPARAM lParam)
{
    const SYSTEMTIME time = UnpackTime(lParam);
    wchar_t line[96];
    swprintf(line, std::size(line), L"%04d/%02d/%02d %02d:%02d:%02d:%03d ==> %ls", time.wYear,
             time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds,
             reinterpret_cast<LPCWSTR>(wParam));

    if (!m_bRedrawHeld)
    {
        m_listEvent.SendMessage(WM_SETREDRAW, FALSE);
        m_bRedrawHeld = true;
        SetTimer(kRedrawTimer, kRedrawDelay, nullptr);
    }
    while (m_listEvent.GetCount() >= kMaxLines)
        m_listEvent.DeleteString(0);
    // An explicit index never sorts, so the newest line goes to the bottom.
    int nIndex = m_listEvent.InsertString(m_listEvent.GetCount(), line);
    m_listEvent.SetCaretIndex(nIndex, TRUE);
    return 0;
}

void CDialogConfigTab5::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kRedrawTimer)
    {
        KillTimer(kRedrawTimer);
        m_bRedrawHeld = false;
        m_listEvent.SendMessage(WM_SETREDRAW, TRUE);
        ::InvalidateRect(m_listEvent.m_hWnd, nullptr, TRUE);
    }
    CDialog::OnTimer(nIDEvent);
}

void SystemAlarmCallBack(int alarmBits)
{
    const BYTE bits = static_cast<BYTE>(alarmBits);
    for (const Alarm& alarm : kAlarms)
        if (bits & alarm.mask)
            AddEventLog(alarm.text);
}

void AddEventLog(LPCWSTR lpszText)
{
    SYSTEMTIME now = {};
    AfxGetLocalTime(&now);
    HWND hPage = s_hEventPage.load();
    if (!hPage)
        return;
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(hPage, WM_ADD_EVENT_LOG, reinterpret_cast<WPARAM>(lpszText),
                          PackTime(now), SMTO_NORMAL, kSendTimeout, &result);
}
