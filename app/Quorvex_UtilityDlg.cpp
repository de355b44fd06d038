#include "app/Quorvex_UtilityDlg.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "app/AboutDlg.h"
#include "device/ChangePolicy.h"
#include "device/ChangeRecord.h"
#include "device/DeviceLock.h"
#include "device/Quorvex.h"
#include "device/Settings.h"
#include "res/resource.h"

namespace
{
// What the status line says of a change that was cut off; empty when there was none.
std::wstring RecoveryText(const Recovery& recovery)
{
    std::wstring restored;
    std::wstring different;
    for (const PutBack& group : recovery.groups)
        for (const Setting& setting : Settings())
        {
            if (setting.group != group.group || group.outcome == PutBack::AsBefore)
                continue;
            const auto slot = static_cast<size_t>(setting.slot);
            std::wstring& list = group.outcome == PutBack::Restored ? restored : different;
            list += (list.empty() ? L"" : L", ") + Wide(setting.label) + L" " +
                    TextOf(setting, group.before[slot]);
        }
    if (!different.empty())
        return L"A change cut off earlier could not be put back (" + different +
               L" expected). The vehicle needs attention.";
    if (!recovery.damaged.empty())
        return L"A damaged change record was not acted on: " + Wide(recovery.damaged.front()) +
               L".";
    if (!recovery.groups.empty())
        return restored.empty() ? L"A change cut off earlier had not reached the device."
                                : L"A change cut off earlier was put back: " + restored + L".";
    return L"";
}

// How long the window waits for a command of quorvexctl to finish with the device before it starts
// without it.
constexpr DWORD kDeviceWaitMs = 3000;

// The window's DPI: its monitor's on Windows 10 1607 and later, the system's before.
UINT WindowDpi(HWND hWnd)
{
    using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
    static const auto pGetDpiForWindow =
        reinterpret_cast<GetDpiForWindowProc>(reinterpret_cast<void*>(
            ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    UINT dpi = pGetDpiForWindow ? pGetDpiForWindow(hWnd) : 0;
    if (dpi == 0)
    {
        HDC hdc = ::GetDC(hWnd);
        dpi = static_cast<UINT>(::GetDeviceCaps(hdc, LOGPIXELSY));
        ::ReleaseDC(hWnd, hdc);
    }
    return dpi;
}

// Windows 10 1703 and later rescale a dialog of a per-monitor-v2 program by themselves; this
// window rescales itself the same way on every Windows, so the system is told to leave it alone.
void TakeOverDpiScaling(HWND hDialog)
{
    using SetBehaviorProc = BOOL(WINAPI*)(HWND, int, int);
    static const auto pSetBehavior = reinterpret_cast<SetBehaviorProc>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior")));
    constexpr int kDisableAll = 1; // DDC_DISABLE_ALL
    if (pSetBehavior)
        pSetBehavior(hDialog, kDisableAll, kDisableAll);
}

RECT RectInParent(HWND hWnd)
{
    RECT rect = {};
    ::GetWindowRect(hWnd, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(hWnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int Scaled(int value, UINT to, UINT from)
{
    return ::MulDiv(value, static_cast<int>(to), static_cast<int>(from));
}

// The keyboard moves the focus to controls the window may have scrolled out of view; the window
// hears of every focus change on its thread through this hook and scrolls the control in.
HHOOK g_hFocusHook = nullptr;
CQuorvex_UtilityDlg* g_pFocusWindow = nullptr;

LRESULT CALLBACK OnFocusChange(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_SETFOCUS && g_pFocusWindow)
        g_pFocusWindow->ScrollIntoView(reinterpret_cast<HWND>(wParam));
    return ::CallNextHookEx(g_hFocusHook, nCode, wParam, lParam);
}
} // namespace

CQuorvex_UtilityDlg::CQuorvex_UtilityDlg()
    : CDialog(IDD_QUORVEX_UTILITY_DIALOG),
      m_hIcon(::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME)))
{
}

const MessageMap* CQuorvex_UtilityDlg::GetMessageMap() const
{
    static const MessageMap map{
        CDialog::GetThisMessageMap(),
        {
            MapSysCommand(&CQuorvex_UtilityDlg::OnSysCommand),
            MapMessage(WM_PAINT, &CQuorvex_UtilityDlg::OnPaint),
            MapQueryDragIcon(&CQuorvex_UtilityDlg::OnQueryDragIcon),
            MapMessage(WM_DESTROY, &CQuorvex_UtilityDlg::OnDestroy),
            MapNotify(TCN_SELCHANGE, IDC_TAB_PAGES, &CQuorvex_UtilityDlg::OnTcnSelchangeTab),
            MapButtonClicked(IDC_BUTTON_LOAD_DEFAULT, &CQuorvex_UtilityDlg::OnBnClickedLoadDefault),
            MapButtonClicked(IDC_BUTTON_SAVE, &CQuorvex_UtilityDlg::OnBnClickedSave),
            MapMessage(WM_DPICHANGED, &CQuorvex_UtilityDlg::OnDpiChanged),
            MapMessage(WM_VSCROLL, &CQuorvex_UtilityDlg::OnVScroll),
            MapMessage(WM_HSCROLL, &CQuorvex_UtilityDlg::OnHScroll),
            MapMessage(WM_MOUSEWHEEL, &CQuorvex_UtilityDlg::OnMouseWheel),
            MapMessage(WM_SETTINGCHANGE, &CQuorvex_UtilityDlg::OnSettingChange),
            MapMessage(WM_DISPLAYCHANGE, &CQuorvex_UtilityDlg::OnDisplayChange),
        }};
    return &map;
}

void CQuorvex_UtilityDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TAB_PAGES, m_tabPages);
    DDX_Control(pDX, IDC_EDIT_STATUS, m_editStatus);
}

BOOL CQuorvex_UtilityDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (HMENU hSysMenu = GetSystemMenu(FALSE))
    {
        wchar_t aboutItem[128] = {};
        ::LoadStringW(AfxGetInstanceHandle(), IDS_ABOUTBOX, aboutItem, 128);
        if (aboutItem[0])
        {
            ::AppendMenuW(hSysMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(hSysMenu, MF_STRING, IDM_ABOUTBOX, aboutItem);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    m_tabPages.InsertItem(0, L"System 1");
    m_tabPages.InsertItem(1, L"System 2");
    m_tabPages.InsertItem(2, L"I/O");
    m_tabPages.InsertItem(3, L"Module");
    m_tabPages.InsertItem(4, L"Event");
    m_tabPages.SetCurSel(0);

    const std::array<CDialog*, 5> pages = Pages();
    const UINT templates[] = {IDD_SYSTEM1_PAGE, IDD_SYSTEM2_PAGE, IDD_IO_PAGE, IDD_MODULE_PAGE,
                              IDD_EVENT_PAGE};
    // Each page initialises while it is created, before the connection opens.
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i]->Create(templates[i], &m_tabPages);
    RecordLayout();
    LayOutPages();
    FitToWorkArea();
    FitFieldTexts();
    g_pFocusWindow = this;
    g_hFocusHook = ::SetWindowsHookExW(WH_CBT, OnFocusChange, nullptr, ::GetCurrentThreadId());
    for (int nTab = 0; nTab < 4; ++nTab)
        RefreshingPage(nTab)->ReportTo(&m_editStatus);
    for (CDialog* pPage : pages)
        pPage->ShowWindow(pPage == &m_dlgTab1 ? SW_SHOW : SW_HIDE);
    // The status line is never shown; messages are still written into it.
    m_editStatus.ShowWindow(SW_HIDE);

    int major = 0;
    int minor = 0;
    Get_DLL_Version(&major, &minor);
    wchar_t dllPart[64];
    swprintf(dllPart, 64, L"DLL ver : %d.%d", major, minor);
    m_editStatus.SetWindowText(dllPart);

    std::wstring recovered;
    m_bDeviceHeld = DeviceLock().Acquire(DeviceUser::Window, kDeviceWaitMs);
    if (!m_bDeviceHeld)
    {
        // Connected, the window would talk to the device in the middle of the other program's
        // work; so it starts as it does without a device.
        const std::wstring text =
            L"The device is in use by " + HolderText(DeviceLock().Holder()) +
            L".\n\nQuorvex Utility starts without the device: every value shows \"?\". Close it "
            L"and start it again when the other program has finished.";
        MessageBox(text.c_str(), nullptr, MB_ICONEXCLAMATION);
    }
    else if (Connect() != 1)
    {
        MessageBox(L"Connect to device failed!!!", nullptr, MB_ICONEXCLAMATION);
    }
    else
    {
        // Each part says "?" alone when its read fails.
        auto part = [](LPCWSTR label, int result, LPCWSTR format, int value)
        {
            wchar_t text[64];
            if (result == 1)
                swprintf(text, 64, format, value);
            return std::wstring(L", ") + label + L" : " + (result == 1 ? text : L"?");
        };
        int hw = 0;
        int hwResult = GetHWVersion(&hw);
        std::wstring versionLine = dllPart + part(L"PCB", hwResult, L"%c", BoardLetter(hw));
        int dtp = 0;
        int dtpResult = GetDTPVersion(&dtp);
        versionLine += part(L"MCU DTP", dtpResult, L"%d", dtp);
        int bl = 0;
        int blResult = GetBLVersion(&bl);
        versionLine += part(L"MCU BL", blResult, L"%d", bl);
        m_editStatus.SetWindowText(versionLine.c_str());
        // Before anything is read: a change another program began and could not finish (killed,
        // or the vehicle lost power) is put back.
        recovered = RecoveryText(RecoverCutChanges());
    }

    // What the status line says in place of the versions, in this order.
    std::wstring notices;
    const auto notice = [&notices](const std::wstring& text)
    { notices += (notices.empty() ? L"" : L" ") + text; };
    // Every value is still shown; nothing that changes the device can be pressed.
    m_bChangesOff = ChangesTurnedOff();
    if (m_bChangesOff)
    {
        for (int nTab = 0; nTab < 4; ++nTab)
            RefreshingPage(nTab)->TurnChangesOff();
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BUTTON_LOAD_DEFAULT), FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BUTTON_SAVE), FALSE);
        notice(kChangesTurnedOff);
    }
    // Values the policy holds that are no setting's are quorvexctl's to report to the
    // administrator; a technician can do nothing about them.
    const SettingsPolicy policy = ReadSettingsPolicy();
    if (!policy.values.empty())
    {
        for (int nTab = 0; nTab < 4; ++nTab)
            RefreshingPage(nTab)->FollowPolicy(policy);
        notice(kSetByAdministrator);
    }
    if (!recovered.empty())
        notice(recovered);
    if (!notices.empty())
        m_editStatus.SetWindowText(notices.c_str());

    m_dlgTab1.StartRefresh();
    return TRUE;
}

// What every later layout starts from: each control's place at the DPI the window opened with,
// the dialog font, the tab row's own height and the size of the whole client area.
void CQuorvex_UtilityDlg::RecordLayout()
{
    m_nDpi = m_nLayoutDpi = WindowDpi(m_hWnd);
    TakeOverDpiScaling(m_hWnd);
    m_placed.clear();
    std::vector<HWND> parents = {m_hWnd};
    for (CDialog* pPage : Pages())
    {
        TakeOverDpiScaling(pPage->m_hWnd);
        parents.push_back(pPage->m_hWnd);
    }
    for (HWND hParent : parents)
        for (HWND hChild = ::GetWindow(hParent, GW_CHILD); hChild;
             hChild = ::GetWindow(hChild, GW_HWNDNEXT))
            m_placed.push_back({hChild, RectInParent(hChild)});
    m_hDialogFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
    RECT item = {};
    m_tabPages.GetItemRect(0, &item);
    m_tabItem = {item.right - item.left, item.bottom - item.top};
    RECT client = {};
    GetClientRect(&client);
    m_content = {client.right, client.bottom};
}

// The tab row's extra height and the top of the pages are pixels at 96 DPI; they grow with the
// window's DPI, as the templates' dialog units do.
void CQuorvex_UtilityDlg::LayOutPages()
{
    m_tabPages.SetItemSize({Scaled(m_tabItem.cx, m_nDpi, m_nLayoutDpi),
                            Scaled(m_tabItem.cy, m_nDpi, m_nLayoutDpi) + Scaled(20, m_nDpi, 96)});
    RECT client = {};
    m_tabPages.GetClientRect(&client);
    const RECT pageRect = {1, Scaled(41, m_nDpi, 96), client.right - 1, client.bottom - 1};
    for (CDialog* pPage : Pages())
        pPage->MoveWindow(pageRect, TRUE);
}

// On a monitor of another scale every control, font and the page area follow the new DPI, from
// the places recorded at the first one, so moving back gives the same layout again.
LRESULT CQuorvex_UtilityDlg::OnDpiChanged(WPARAM wParam, LPARAM lParam)
{
    const UINT dpi = HIWORD(wParam);
    const RECT* pSuggested = reinterpret_cast<const RECT*>(lParam);
    if (dpi == 0 || !pSuggested)
        return 0;
    ScrollTo(0, 0);
    m_nDpi = dpi;
    HFONT hFont = m_hDialogFont;
    if (dpi != m_nLayoutDpi)
    {
        LOGFONTW font = {};
        ::GetObjectW(m_hDialogFont, sizeof font, &font);
        font.lfHeight = Scaled(font.lfHeight, dpi, m_nLayoutDpi);
        hFont = ::CreateFontIndirectW(&font);
    }
    for (const Placed& placed : m_placed)
    {
        const RECT at = {Scaled(placed.rect.left, dpi, m_nLayoutDpi),
                         Scaled(placed.rect.top, dpi, m_nLayoutDpi),
                         Scaled(placed.rect.right, dpi, m_nLayoutDpi),
                         Scaled(placed.rect.bottom, dpi, m_nLayoutDpi)};
        ::MoveWindow(placed.hWnd, at.left, at.top, at.right - at.left, at.bottom - at.top, TRUE);
        ::SendMessageW(placed.hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    }
    if (m_hScaledFont)
        ::DeleteObject(m_hScaledFont);
    m_hScaledFont = hFont == m_hDialogFont ? nullptr : hFont;
    LayOutPages();
    ::SetWindowPos(m_hWnd, nullptr, pSuggested->left, pSuggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitToWorkArea();
    FitFieldTexts();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return 0;
}

// A value field shows as much of its text as it can, from its start: the first letters of the
// BIOS version tell a simulator from a device. The edit control's own margins (set anew with each
// font) would cut "SIMULATOR" short in a field of the template's width, and laid out and fitted
// to the screen it may show the end of a text wider than itself.
void CQuorvex_UtilityDlg::FitFieldTexts()
{
    for (const Placed& placed : m_placed)
        if (::SendMessageW(placed.hWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) // an edit control
        {
            ::SendMessageW(placed.hWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                           MAKELPARAM(1, 1));
            ::SendMessageW(placed.hWnd, EM_SETSEL, 0, 0);
            ::SendMessageW(placed.hWnd, EM_SCROLLCARET, 0, 0);
        }
}

// A window larger than its monitor's work area (a 7" panel, or 150 % on a 10" one) gets as large
// as the work area with its title bar on it, and scroll bars for the rest of its client area.
// Where it fits, it keeps its size and place and has no scroll bars.
void CQuorvex_UtilityDlg::FitToWorkArea()
{
    ScrollTo(0, 0);
    ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
    const SIZE content = Content();
    RECT window = {};
    RECT client = {};
    ::GetWindowRect(m_hWnd, &window);
    GetClientRect(&client);
    int width = content.cx + (window.right - window.left) - client.right;
    int height = content.cy + (window.bottom - window.top) - client.bottom;
    const RECT work = AfxGetWorkArea(m_hWnd);
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    bool vertical = height > workHeight;
    bool horizontal = width > workWidth;
    // Each scroll bar takes room from the other direction.
    for (int round = 0; round < 2; ++round)
    {
        horizontal =
            horizontal || width + (vertical ? ::GetSystemMetrics(SM_CXVSCROLL) : 0) > workWidth;
        vertical =
            vertical || height + (horizontal ? ::GetSystemMetrics(SM_CYHSCROLL) : 0) > workHeight;
    }
    if (!vertical && !horizontal)
    {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    width = std::min(width + (vertical ? ::GetSystemMetrics(SM_CXVSCROLL) : 0), workWidth);
    height = std::min(height + (horizontal ? ::GetSystemMetrics(SM_CYHSCROLL) : 0), workHeight);
    const int left = std::clamp<int>(window.left, work.left, work.right - width);
    const int top = std::clamp<int>(window.top, work.top, work.bottom - height);
    ::SetWindowPos(m_hWnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowScrollBar(m_hWnd, SB_VERT, vertical);
    ::ShowScrollBar(m_hWnd, SB_HORZ, horizontal);
    GetClientRect(&client);
    // A scroll bar of another width than the system's metric (a monitor of another scale) may
    // still leave the client area short in the other direction.
    if (client.right < content.cx && !horizontal)
    {
        ::ShowScrollBar(m_hWnd, SB_HORZ, TRUE);
        GetClientRect(&client);
    }
    if (client.bottom < content.cy && !vertical)
    {
        ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
        GetClientRect(&client);
    }
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    info.nMax = content.cy - 1;
    info.nPage = static_cast<UINT>(client.bottom);
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    info.nMax = content.cx - 1;
    info.nPage = static_cast<UINT>(client.right);
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
}

SIZE CQuorvex_UtilityDlg::Content() const
{
    return {Scaled(m_content.cx, m_nDpi, m_nLayoutDpi), Scaled(m_content.cy, m_nDpi, m_nLayoutDpi)};
}

// A scroll bar's arrow moves 16 pixels at 96 DPI.
int CQuorvex_UtilityDlg::LineStep() const
{
    return Scaled(16, m_nDpi, 96);
}

void CQuorvex_UtilityDlg::ScrollTo(int x, int y)
{
    RECT client = {};
    GetClientRect(&client);
    const SIZE content = Content();
    const int maxX = std::max<int>(0, content.cx - client.right);
    const int maxY = std::max<int>(0, content.cy - client.bottom);
    x = std::clamp(x, 0, maxX);
    y = std::clamp(y, 0, maxY);
    if (x == m_scroll.x && y == m_scroll.y)
        return;
    // Every control moves, also those wholly out of view, which ScrollWindowEx's
    // SW_SCROLLCHILDREN would leave where they are.
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild;
         hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        const RECT rect = RectInParent(hChild);
        ::SetWindowPos(hChild, nullptr, rect.left + m_scroll.x - x, rect.top + m_scroll.y - y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    m_scroll = {x, y};
    ::SetScrollPos(m_hWnd, SB_HORZ, x, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, y, TRUE);
}

void CQuorvex_UtilityDlg::ScrollIntoView(HWND hControl)
{
    if (!::IsChild(m_hWnd, hControl))
        return;
    RECT rect = {};
    ::GetWindowRect(hControl, &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    RECT client = {};
    GetClientRect(&client);
    // The least scrolling that shows it; its top left first where it is larger than the view.
    const auto shift = [](LONG lo, LONG hi, LONG viewHi) {
        return lo < 0 ? lo : hi > viewHi ? std::min(hi - viewHi, lo) : 0L;
    };
    ScrollTo(m_scroll.x + shift(rect.left, rect.right, client.right),
             m_scroll.y + shift(rect.top, rect.bottom, client.bottom));
}

// The taskbar moved or the screen changed: the work area may be another now.
LRESULT CQuorvex_UtilityDlg::OnSettingChange(WPARAM wParam, LPARAM)
{
    if (wParam == SPI_SETWORKAREA)
        FitToWorkArea();
    return 0;
}

LRESULT CQuorvex_UtilityDlg::OnDisplayChange(WPARAM, LPARAM)
{
    FitToWorkArea();
    return 0;
}

namespace
{
// Where a scroll bar's request leads, from where it stands.
int ScrollRequest(HWND hWnd, int nBar, WORD nRequest, int nLine)
{
    SCROLLINFO info = {sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(hWnd, nBar, &info);
    switch (nRequest)
    {
    case SB_LINEUP:
        return info.nPos - nLine;
    case SB_LINEDOWN:
        return info.nPos + nLine;
    case SB_PAGEUP:
        return info.nPos - static_cast<int>(info.nPage);
    case SB_PAGEDOWN:
        return info.nPos + static_cast<int>(info.nPage);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        return info.nTrackPos;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return info.nMax;
    default:
        return info.nPos;
    }
}
} // namespace

LRESULT CQuorvex_UtilityDlg::OnVScroll(WPARAM wParam, LPARAM)
{
    ScrollTo(m_scroll.x, ScrollRequest(m_hWnd, SB_VERT, LOWORD(wParam), LineStep()));
    return 0;
}

LRESULT CQuorvex_UtilityDlg::OnHScroll(WPARAM wParam, LPARAM)
{
    ScrollTo(ScrollRequest(m_hWnd, SB_HORZ, LOWORD(wParam), LineStep()), m_scroll.y);
    return 0;
}

LRESULT CQuorvex_UtilityDlg::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // Three lines a notch, as Windows' default.
    const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    ScrollTo(m_scroll.x, m_scroll.y - notches * 3 * LineStep());
    return 0;
}

void CQuorvex_UtilityDlg::OnTcnSelchangeTab(NMHDR*, LRESULT* pResult)
{
    m_editStatus.SetWindowText(L"");

    const std::array<CDialog*, 5> pages = Pages();
    for (CDialog* pPage : pages)
        pPage->ShowWindow(SW_HIDE);

    int nSelected = m_tabPages.GetCurSel();
    if (nSelected < 0 || nSelected > 4)
    {
        // No tab selected: fall back to the first.
        nSelected = 0;
        m_tabPages.SetCurSel(0);
    }
    pages[nSelected]->ShowWindow(SW_SHOW);
    // The Event page has no staged refresh.
    if (CRefreshingPage* pPage = RefreshingPage(nSelected))
        pPage->StartRefresh();
    *pResult = 0;
}

std::array<CDialog*, 5> CQuorvex_UtilityDlg::Pages()
{
    return {&m_dlgTab1, &m_dlgTab2, &m_dlgTab3, &m_dlgTab4, &m_dlgTab5};
}

CRefreshingPage* CQuorvex_UtilityDlg::RefreshingPage(int nTab)
{
    CRefreshingPage* pages[] = {&m_dlgTab1, &m_dlgTab2, &m_dlgTab3, &m_dlgTab4};
    return nTab >= 0 && nTab < 4 ? pages[nTab] : nullptr;
}

void CQuorvex_UtilityDlg::OnBnClickedLoadDefault()
{
    if (m_bChangesOff)
        return;
    if (SetLoadDefault() != 1)
    {
        m_editStatus.SetWindowText(L"Load Default Failed!!!");
        MessageBox(L"Loading factory default settings failed!!!", nullptr, MB_ICONEXCLAMATION);
        return;
    }
    m_editStatus.SetWindowText(L"Load Default Success.");
    MessageBox(L"Loading factory default settings successfully.", nullptr, MB_OK);

    // Every page reads again: the current one now, the others when next shown.
    m_dlgTab1.m_bRefreshStarted = 0;
    m_dlgTab2.m_bRefreshStarted = 0;
    m_dlgTab3.m_bRefreshStarted = 0;
    m_dlgTab4.m_bRefreshStarted = 0;
    if (CRefreshingPage* pPage = RefreshingPage(m_tabPages.GetCurSel()))
        pPage->StartRefresh();
}

void CQuorvex_UtilityDlg::OnBnClickedSave()
{
    if (m_bChangesOff)
        return;
    if (SetFlashUpdate() != 1)
    {
        m_editStatus.SetWindowText(L"Update Flash Failed!!!");
        MessageBox(L"Failed to save settings!!!", nullptr, MB_ICONEXCLAMATION);
        return;
    }
    m_editStatus.SetWindowText(L"Update Flash Success.");
    MessageBox(L"The following settings have been saved :\n\n"
               L"1. Startup/Shutdown voltage\n"
               L"2. Power On/Off Delay Timer\n"
               L"3. WWAN\n"
               L"4. Wake On LAN\n"
               L"5. RTC Wake Up Timer",
               nullptr, MB_OK);
}

void CQuorvex_UtilityDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX)
    {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    }
    else
    {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CQuorvex_UtilityDlg::OnPaint()
{
    if (!IsIconic())
    {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    int cxIcon = ::GetSystemMetrics(SM_CXICON);
    int cyIcon = ::GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    int x = (rect.right - rect.left - cxIcon + 1) / 2;
    int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    ::DrawIcon(dc.m_hDC, x, y, m_hIcon);
}

HCURSOR CQuorvex_UtilityDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CQuorvex_UtilityDlg::OnDestroy()
{
    CDialog::OnDestroy();
    if (g_hFocusHook)
        ::UnhookWindowsHookEx(g_hFocusHook);
    g_hFocusHook = nullptr;
    g_pFocusWindow = nullptr;
    if (m_hScaledFont)
        ::DeleteObject(m_hScaledFont);
    m_hScaledFont = nullptr;
    // Without the device, a Disconnect could end the session of the program that holds it.
    if (!m_bDeviceHeld)
        return;
    Disconnect();
    DeviceLock().Release();
    m_bDeviceHeld = false;
}
