/*
 * Implements the run-time class records, the message-map dispatch and the thin wrappers that turn
 * window and control calls into Win32 calls and messages. OnWndMsg walks the maps from the most
 * derived class to its bases and runs the first matching entry. A thread-local record lets that
 * handler call Default to ask for the system's own handling. Timers and message boxes go through
 * the replaceable services. DDX_Control binds a control object to its child window on the first
 * data exchange.
 */
#include "platform/Afx.h"

const CRuntimeClass CObject::classCObject = {"CObject", nullptr};
const CRuntimeClass CWnd::classCWnd = {"CWnd", &CObject::classCObject};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    // Walks the base chain. For a CDialog it checks CDialog, CWnd and CObject, then stops at
    // CObject's null base.
    for (const CRuntimeClass* p = GetRuntimeClass(); p; p = p->m_pBaseClass)
        if (p == pClass)
            return TRUE;
    return FALSE;
}

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    static const MessageMap map{nullptr, {}};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

namespace
{
// The message being handled on this thread, so that a handler can ask for the default handling.
struct CurrentMessage
{
    // Set by Default while the handler runs; while it stays false, the handler's own result
    // stands.
    bool bCallDefault = false;
};
thread_local CurrentMessage* t_pCurrentMessage = nullptr;

// WM_COMMAND entries match on control id and notification code, and WM_NOTIFY entries on the
// header's idFrom and code. For any other message, the message number alone decides. BN_CLICKED is
// 0, so a click on IDOK, sent as MAKEWPARAM(IDOK, BN_CLICKED), matches CDialog's MapCommand(IDOK)
// entry, whose code is 0.
bool Matches(const MessageMapEntry& entry, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (entry.nMessage != message)
        return false;
    if (message == WM_COMMAND)
        return entry.nID == LOWORD(wParam) && entry.nCode == HIWORD(wParam);
    if (message == WM_NOTIFY)
    {
        const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
        return entry.nID == pHeader->idFrom && entry.nCode == pHeader->code;
    }
    return true;
}
} // namespace

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Only the first matching entry runs, so a derived class's entry hides a base entry for the
    // same message and id.
    for (const MessageMap* pMap = GetMessageMap(); pMap; pMap = pMap->pBaseMap)
    {
        for (const MessageMapEntry& entry : pMap->entries)
        {
            if (!Matches(entry, message, wParam, lParam))
                continue;
            CurrentMessage current;
            // Saving the outer record lets a handler that sends another message re-enter here and
            // still find its own record afterwards.
            CurrentMessage* pOuter = t_pCurrentMessage;
            t_pCurrentMessage = &current;
            *pResult = entry.handler(*this, wParam, lParam);
            t_pCurrentMessage = pOuter;
            return !current.bCallDefault;
        }
    }
    return false;
}

void CWnd::Default()
{
    // Outside a handler there is no record, and the call does nothing.
    if (t_pCurrentMessage)
        t_pCurrentMessage->bCallDefault = true;
}

CWnd::~CWnd()
{
    // The thread must not keep pointing at a window object that is gone.
    if (CWinThread* pThread = AfxGetThread(); pThread && pThread->m_pMainWnd == this)
        pThread->m_pMainWnd = nullptr;
}

const CRuntimeClass* CWnd::GetRuntimeClass() const
{
    return &classCWnd;
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::OnTimer(UINT_PTR)
{
    // These base handlers only ask for the default handling, so a map entry pointing at one
    // behaves as though it were absent.
    Default();
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

void CWnd::OnPaint()
{
    Default();
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::SetWindowText(LPCWSTR lpszString)
{
    ::SetWindowTextW(m_hWnd, lpszString);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

void CWnd::MoveWindow(const RECT& rect, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 bRepaint);
}

void CWnd::GetClientRect(RECT* pRect) const
{
    ::GetClientRect(m_hWnd, pRect);
}

HMENU CWnd::GetSystemMenu(BOOL bRevert) const
{
    return ::GetSystemMenu(m_hWnd, bRevert);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
    // Returns FALSE and changes nothing when the style would stay the same. The frame redraws only
    // when nFlags, such as SWP_FRAMECHANGED, is passed on to SetWindowPos.
    DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, dwNewStyle);
    if (nFlags != 0)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC)
{
    // The TIMERPROC argument is ignored; the installed timer service decides how ticks are
    // delivered.
    return AfxGetTimerService().Arm(m_hWnd, nIDEvent, nElapse);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return AfxGetTimerService().Disarm(m_hWnd, nIDEvent);
}

int CWnd::MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType)
{
    return AfxShowMessageBox(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // Binds only once: later exchanges keep the handle found the first time. A control id missing
    // from the template leaves m_hWnd null.
    if (!rControl.m_hWnd)
        rControl.m_hWnd = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
}

void CComboBox::ResetContent()
{
    SendMessage(CB_RESETCONTENT);
}

int CComboBox::InsertString(int nIndex, LPCWSTR lpszString)
{
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, nIndex, reinterpret_cast<LPARAM>(lpszString)));
}

int CComboBox::SetCurSel(int nSelect)
{
    return static_cast<int>(SendMessage(CB_SETCURSEL, nSelect));
}

int CComboBox::GetCurSel() const
{
    return static_cast<int>(SendMessage(CB_GETCURSEL));
}

int CListBox::GetCount() const
{
    return static_cast<int>(SendMessage(LB_GETCOUNT));
}

int CListBox::DeleteString(UINT nIndex)
{
    return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex));
}

int CListBox::InsertString(int nIndex, LPCWSTR lpszItem)
{
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, nIndex, reinterpret_cast<LPARAM>(lpszItem)));
}

int CListBox::SetCaretIndex(int nIndex, BOOL bScroll)
{
    return static_cast<int>(SendMessage(LB_SETCARETINDEX, nIndex, MAKELPARAM(bScroll, 0)));
}

LONG CTabCtrl::InsertItem(int nItem, LPCWSTR lpszItem)
{
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    return static_cast<LONG>(SendMessage(TCM_INSERTITEMW, nItem, reinterpret_cast<LPARAM>(&item)));
}

int CTabCtrl::SetCurSel(int nItem)
{
    return static_cast<int>(SendMessage(TCM_SETCURSEL, nItem));
}

int CTabCtrl::GetCurSel() const
{
    return static_cast<int>(SendMessage(TCM_GETCURSEL));
}

BOOL CTabCtrl::GetItemRect(int nItem, RECT* pRect) const
{
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, nItem, reinterpret_cast<LPARAM>(pRect)));
}

void CTabCtrl::SetItemSize(SIZE size)
{
    // MAKELPARAM keeps only the low 16 bits of each dimension.
    SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
    // BeginPaint here and EndPaint in the destructor bracket the object's lifetime, so one
    // CPaintDC must live through the whole paint.
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
}
