#include "app/ScreenFit.h"

#include <algorithm>

namespace
{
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
CScreenFit* g_pFocusWindow = nullptr;

LRESULT CALLBACK OnFocusChange(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_SETFOCUS && g_pFocusWindow)
        g_pFocusWindow->ScrollIntoView(reinterpret_cast<HWND>(wParam));
    return ::CallNextHookEx(g_hFocusHook, nCode, wParam, lParam);
}
} // namespace

void CScreenFit::Record(const CDialog& window, CTabCtrl& tabs, const std::vector<CDialog*>& pages)
{
    m_hWnd = window.m_hWnd;
    m_pTabs = &tabs;
    m_pages = pages;
    RecordLayout();
}

void CScreenFit::Fit()
{
    LayOutPages();
    FitToWorkArea();
    FitFieldTexts();
}

void CScreenFit::HookFocus()
{
    g_pFocusWindow = this;
    g_hFocusHook = ::SetWindowsHookExW(WH_CBT, OnFocusChange, nullptr, ::GetCurrentThreadId());
}

void CScreenFit::Release()
{
    if (g_hFocusHook)
        ::UnhookWindowsHookEx(g_hFocusHook);
    g_hFocusHook = nullptr;
    g_pFocusWindow = nullptr;
    if (m_hScaledFont)
        ::DeleteObject(m_hScaledFont);
    m_hScaledFont = nullptr;
}

// What every later layout starts from: each control's place at the DPI the window opened with,
// the dialog font, the tab row's own height and the size of the whole client area.
void CScreenFit::RecordLayout()
{
    m_nDpi = m_nLayoutDpi = WindowDpi(m_hWnd);
    TakeOverDpiScaling(m_hWnd);
    m_placed.clear();
    std::vector<HWND> parents = {m_hWnd};
    for (CDialog* pPage : m_pages)
    {
        TakeOverDpiScaling(pPage->m_hWnd);
        parents.push_back(pPage->m_hWnd);
    }
    for (HWND hParent : parents)
        for (HWND hChild = ::GetWindow(hParent, GW_CHILD); hChild;
             hChild = ::GetWindow(hChild, GW_HWNDNEXT))
            m_placed.push_back({hChild, RectInParent(hChild)});
    m_hDialogFont = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    RECT item = {};
    m_pTabs->GetItemRect(0, &item);
    m_tabItem = {item.right - item.left, item.bottom - item.top};
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    m_content = {client.right, client.bottom};
}

// The tab row's extra height and the top of the pages are pixels at 96 DPI; they grow with the
// window's DPI, as the templates' dialog units do.
void CScreenFit::LayOutPages()
{
    // A tab control paints itself at once on a new item size, even before the window shows, and
    // that paint is most of the first layout's cost (figures in docs/robustness.md); the window is
    // painted whole when it shows, and again after a DPI change.
    ::SendMessageW(m_pTabs->m_hWnd, WM_SETREDRAW, FALSE, 0);
    m_pTabs->SetItemSize({Scaled(m_tabItem.cx, m_nDpi, m_nLayoutDpi),
                          Scaled(m_tabItem.cy, m_nDpi, m_nLayoutDpi) + Scaled(20, m_nDpi, 96)});
    ::SendMessageW(m_pTabs->m_hWnd, WM_SETREDRAW, TRUE, 0);
    RECT client = {};
    m_pTabs->GetClientRect(&client);
    const RECT pageRect = {1, Scaled(41, m_nDpi, 96), client.right - 1, client.bottom - 1};
    for (CDialog* pPage : m_pages)
        pPage->MoveWindow(pageRect, TRUE);
}

// On a monitor of another scale every control, font and the page area follow the new DPI, from
// the places recorded at the first one, so moving back gives the same layout again.
LRESULT CScreenFit::OnDpiChanged(WPARAM wParam, LPARAM lParam)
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
// to the screen it may show the end of a text wider than itself. Empty fields are left alone:
// they have nothing to scroll, and moving their carets is a large part of the window's start-up
// (docs/robustness.md).
void CScreenFit::FitFieldTexts()
{
    for (const Placed& placed : m_placed)
        if (::SendMessageW(placed.hWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) // an edit control
        {
            ::SendMessageW(placed.hWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                           MAKELPARAM(1, 1));
            if (::GetWindowTextLengthW(placed.hWnd) == 0)
                continue;
            ::SendMessageW(placed.hWnd, EM_SETSEL, 0, 0);
            ::SendMessageW(placed.hWnd, EM_SCROLLCARET, 0, 0);
        }
}

// A window larger than its monitor's work area (a 7" panel, or 150 % on a 10" one) gets as large
// as the work area with its title bar on it, and scroll bars for the rest of its client area.
// Where it fits, it keeps its size and place and has no scroll bars.
void CScreenFit::FitToWorkArea()
{
    ScrollTo(0, 0);
    ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
    const SIZE content = Content();
    RECT window = {};
    RECT client = {};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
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
    ::GetClientRect(m_hWnd, &client);
    // A scroll bar of another width than the system's metric (a monitor of another scale) may
    // still leave the client area short in the other direction.
    if (client.right < content.cx && !horizontal)
    {
        ::ShowScrollBar(m_hWnd, SB_HORZ, TRUE);
        ::GetClientRect(m_hWnd, &client);
    }
    if (client.bottom < content.cy && !vertical)
    {
        ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
        ::GetClientRect(m_hWnd, &client);
    }
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    info.nMax = content.cy - 1;
    info.nPage = static_cast<UINT>(client.bottom);
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    info.nMax = content.cx - 1;
    info.nPage = static_cast<UINT>(client.right);
    ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
}

SIZE CScreenFit::Content() const
{
    return {Scaled(m_content.cx, m_nDpi, m_nLayoutDpi), Scaled(m_content.cy, m_nDpi, m_nLayoutDpi)};
}

// A scroll bar's arrow moves 16 pixels at 96 DPI.
int CScreenFit::LineStep() const
{
    return Scaled(16, m_nDpi, 96);
}

void CScreenFit::ScrollTo(int x, int y)
{
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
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

void CScreenFit::ScrollIntoView(HWND hControl)
{
    if (!::IsChild(m_hWnd, hControl))
        return;
    RECT rect = {};
    ::GetWindowRect(hControl, &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // The least scrolling that shows it; its top left first where it is larger than the view.
    const auto shift = [](LONG lo, LONG hi, LONG viewHi) {
        return lo < 0 ? lo : hi > viewHi ? std::min(hi - viewHi, lo) : 0L;
    };
    ScrollTo(m_scroll.x + shift(rect.left, rect.right, client.right),
             m_scroll.y + shift(rect.top, rect.bottom, client.bottom));
}

LRESULT CScreenFit::OnSettingChange(WPARAM wParam)
{
    if (wParam == SPI_SETWORKAREA)
        FitToWorkArea();
    return 0;
}

LRESULT CScreenFit::OnDisplayChange()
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

LRESULT CScreenFit::OnVScroll(WPARAM wParam)
{
    ScrollTo(m_scroll.x, ScrollRequest(m_hWnd, SB_VERT, LOWORD(wParam), LineStep()));
    return 0;
}

LRESULT CScreenFit::OnHScroll(WPARAM wParam)
{
    ScrollTo(ScrollRequest(m_hWnd, SB_HORZ, LOWORD(wParam), LineStep()), m_scroll.y);
    return 0;
}

LRESULT CScreenFit::OnMouseWheel(WPARAM wParam)
{
    // Three lines a notch, as Windows' default.
    const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
    ScrollTo(m_scroll.x, m_scroll.y - notches * 3 * LineStep());
    return 0;
}
