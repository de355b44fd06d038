/*
 * Checks the geometry of a shown main window and its current tab page, and reports each problem as
 * a line of text, for windows of this process or of another. LayoutFaults drives the check. It
 * tests the main window against the work area, runs CheckControls over the visible children of the
 * main window and of the page, and uses TabRow for the row of tabs, whose bottom edge also bounds
 * the page from above. Every rectangle is compared in screen coordinates. Control text is read
 * through TextOf with a fixed timeout, so a window that does not answer cannot stall the check.
 */
#include "support/Layout.h"

#include <commctrl.h>

#include "support/Child.h"
#include "support/Files.h"

namespace
{
// Ten seconds for each message to be answered; a window that does not answer in time gives empty
// text in Text and fails the read in TabRow.
constexpr UINT kAnswerTimeoutMs = 10000;

std::wstring Text(HWND window)
{
    return TextOf(window, kAnswerTimeoutMs).value_or(L"");
}

// Rectangles that only touch do not overlap: a label may end where its field begins.
bool Overlap(const RECT& a, const RECT& b)
{
    // IntersectRect treats right and bottom as exclusive: (0,0)-(10,10) and (10,0)-(20,10) share
    // an edge, but their intersection is empty and the result is FALSE.
    RECT common = {};
    return IntersectRect(&common, &a, &b) != FALSE;
}

// The visible child windows of one window must lie inside the area and not overlap, but for a
// group box and the controls it holds. A control that crosses a group box's frame is a fault.
void CheckControls(const std::string& where, HWND parent, const RECT& area,
                   std::vector<std::string>& faults)
{
    // Siblings are walked in z-order and hidden ones are skipped, so controls of pages not shown
    // never count.
    std::vector<HWND> controls;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child))
            controls.push_back(child);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const RECT rect = ScreenRect(controls[i]);
        if (!Inside(rect, area))
            faults.push_back(where + ": " + Describe(controls[i]) + " at " + Describe(rect) +
                             " reaches outside " + Describe(area));
        // Each pair is checked once, with j after i, and an overlap is reported as one line naming
        // both controls.
        for (size_t j = i + 1; j < controls.size(); ++j)
        {
            const RECT other = ScreenRect(controls[j]);
            if (!Overlap(rect, other))
                continue;
            // A group box excuses only a control wholly inside its frame, whichever of the pair it
            // is; a control lying half over the frame is still reported.
            const bool held = (IsGroupBox(controls[i]) && Inside(other, rect)) ||
                              (IsGroupBox(controls[j]) && Inside(rect, other));
            if (!held)
                faults.push_back(where + ": " + Describe(controls[i]) + " at " + Describe(rect) +
                                 " overlaps " + Describe(controls[j]) + " at " + Describe(other));
        }
    }
}

// The tab control's row of items, in screen coordinates; false if it cannot be read.
// TCM_GETITEMRECT writes through a pointer, so the rectangle is read back from memory in the
// tab control's own process.
bool TabRow(HWND tab, RECT& row)
{
    // OpenProcess also works on this process, so the same path serves windows of this process and
    // of another.
    DWORD owner = 0;
    GetWindowThreadProcessId(tab, &owner);
    const HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, owner);
    // A RECT-sized buffer in the owner's memory. Without the process or the buffer, read stays
    // false and the function returns false.
    void* remote = process ? VirtualAllocEx(process, nullptr, sizeof(RECT),
                                            MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                           : nullptr;
    row = {};
    DWORD_PTR count = 0;
    bool read = remote && SendMessageTimeoutW(tab, TCM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG,
                                              kAnswerTimeoutMs, &count);
    // Items are read in index order, and the first failure stops the loop. row starts empty, and
    // UnionRect with an empty rectangle yields the other one, so the first item sets it.
    for (int i = 0; read && i < int(count); ++i)
    {
        RECT item = {};
        DWORD_PTR got = 0;
        read = SendMessageTimeoutW(tab, TCM_GETITEMRECT, WPARAM(i), LPARAM(remote),
                                   SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &got) &&
               got && ReadProcessMemory(process, remote, &item, sizeof(item), nullptr);
        UnionRect(&row, &row, &item);
    }
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    if (process)
        CloseHandle(process);
    // TCM_GETITEMRECT gives the tab control's client coordinates; mapping both corners puts the
    // row in screen coordinates like every other rectangle here.
    MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&row), 2);
    // A tab control with no tabs counts as unreadable.
    return read && count > 0;
}
} // namespace

std::wstring ClassName(HWND window)
{
    wchar_t name[64] = {};
    // Class names longer than 63 characters come back cut.
    GetClassNameW(window, name, 64);
    return name;
}

bool IsGroupBox(HWND control)
{
    // BS_GROUPBOX is a value in the type bits, not a flag, so the style is masked before it is
    // compared.
    return ClassName(control) == L"Button" &&
           (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

RECT ScreenRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

RECT ClientScreenRect(HWND window)
{
    RECT rect = {};
    GetClientRect(window, &rect);
    // Mapping the two corners as POINTs turns the client rectangle, whose left and top are 0, into
    // screen coordinates.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT WorkArea(HWND window)
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    // The nearest monitor is used, so a window off every screen still gets one; rcWork leaves out
    // the taskbar.
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

RECT ContentArea(HWND window)
{
    RECT area = ClientScreenRect(window);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    SCROLLINFO info = {sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    bool known = true;
    if (style & WS_VSCROLL)
    {
        known = GetScrollInfo(window, SB_VERT, &info) != FALSE;
        // The content starts nPos above the visible top and spans the whole range: top 100, nPos
        // 50 and nMax 799 give top 50 and bottom 850. If the read failed, the bottom stays as it
        // was.
        area.top -= info.nPos;
        area.bottom = known ? area.top + info.nMax + 1 : area.bottom;
    }
    if (style & WS_HSCROLL)
    {
        // The same SCROLLINFO is reused. known covers both bars, so either read failing brings in
        // the fallback below.
        const bool horizontal = GetScrollInfo(window, SB_HORZ, &info) != FALSE;
        known = known && horizontal;
        area.left -= info.nPos;
        area.right = horizontal ? area.left + info.nMax + 1 : area.right;
    }
    // Wine tells another process nothing of a window's scroll bars: the area then reaches as far
    // as the window's controls do.
    if (!known)
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        {
            // Every child, visible or not, widens the area; the client area remains its least
            // extent.
            const RECT rect = ScreenRect(child);
            UnionRect(&area, &area, &rect);
        }
    return area;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    // Edges may coincide, so a rectangle is inside itself.
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(HWND control)
{
    std::wstring text = Text(control);
    // Long text is cut to 37 characters plus three dots, 40 in all, so fault lines stay readable.
    if (text.size() > 40)
        text = text.substr(0, 37) + L"...";
    // The control id tells apart controls of one class that show the same text.
    return Narrow(ClassName(control)) + " " + std::to_string(GetDlgCtrlID(control)) + " \"" +
           Narrow(text) + "\"";
}

std::string Describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

std::vector<std::string> LayoutFaults(const ShownLayout& shown)
{
    std::vector<std::string> faults;
    const std::string page = "\"" + shown.pageName + "\"";
    // The whole window, frame included, must fit the work area.
    if (!Inside(ScreenRect(shown.window), shown.workArea))
        faults.push_back("the main window at " + Describe(ScreenRect(shown.window)) +
                         " does not fit the screen's work area " + Describe(shown.workArea));
    CheckControls("main window", shown.window, shown.windowArea, faults);

    const RECT tabArea = ClientScreenRect(shown.tab);
    RECT row = {};
    // An unreadable row is one fault, and the one-row and page checks below still run.
    if (!TabRow(shown.tab, row))
        faults.push_back("the rectangles of the tabs could not be read");
    else if (!Inside(row, tabArea))
        faults.push_back("the row of tabs at " + Describe(row) + " does not fit the tab control " +
                         Describe(tabArea));
    // A tab control shows an up-down child when its tabs take more than one row's width, so a
    // visible one is reported.
    for (HWND child = GetWindow(shown.tab, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && ClassName(child) == L"msctls_updown32")
            faults.push_back("the tabs do not fit in one row: the tab control shows a scroller");

    // The page must sit in the tab control's client area below the row of tabs, with its upper
    // bound at the row's bottom edge.
    RECT pageArea = tabArea;
    pageArea.top = row.bottom;
    const RECT pageRect = ScreenRect(shown.page);
    if (!Inside(pageRect, pageArea))
        faults.push_back("the page " + page + " at " + Describe(pageRect) +
                         " reaches outside the tab control's area below the tabs " +
                         Describe(pageArea));
    // The page's controls are checked against its visible client area, not against ContentArea.
    CheckControls("page " + page, shown.page, ClientScreenRect(shown.page), faults);
    return faults;
}
