// What keeps the main window whole on any screen: on a monitor of another scale every control
// and font follows the new DPI, a window larger than its monitor's work area gets scroll bars, the
// keyboard's focus scrolls its control into view, and each value field shows its text from the
// start. The main window hands over its messages of scrolling, DPI and screen changes.
#pragma once

#include <vector>

#include "platform/Afx.h"

class CScreenFit
{
public:
    CScreenFit() = default;
    ~CScreenFit() { Release(); }
    CScreenFit(const CScreenFit&) = delete;
    CScreenFit& operator=(const CScreenFit&) = delete;

    // Once the window and its pages exist.
    void Start(const CDialog& window, CTabCtrl& tabs, const std::vector<CDialog*>& pages)
    {
        Record(window, tabs, pages);
        Fit();
        HookFocus();
    }
    // Before the window goes: the hook and the scaled font.
    void Release();

    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScroll(WPARAM wParam);
    LRESULT OnHScroll(WPARAM wParam);
    LRESULT OnMouseWheel(WPARAM wParam);
    // The taskbar moved or the screen changed: the work area may be another now.
    LRESULT OnSettingChange(WPARAM wParam);
    LRESULT OnDisplayChange();

    // Scrolls as little as shows the control, where the window scrolls.
    void ScrollIntoView(HWND hControl);

private:
    // A control and its place in its parent at the DPI the window opened with.
    struct Placed
    {
        HWND hWnd;
        RECT rect;
    };

    // What every later layout starts from: each control's place at the DPI the window opened
    // with, the dialog font, the tab row's own height and the size of the client area.
    void Record(const CDialog& window, CTabCtrl& tabs, const std::vector<CDialog*>& pages);
    // The first layout: the pages under the tabs, the window in its work area, the field texts.
    void Fit();
    void HookFocus();
    void RecordLayout();
    void LayOutPages();
    void FitFieldTexts();
    void FitToWorkArea();
    void ScrollTo(int x, int y);
    // The whole client area at the current DPI.
    SIZE Content() const;
    int LineStep() const;

    HWND m_hWnd = nullptr;
    CTabCtrl* m_pTabs = nullptr;
    std::vector<CDialog*> m_pages;
    UINT m_nDpi = 96;       // the DPI of the monitor that the window is on
    UINT m_nLayoutDpi = 96; // the one m_placed, m_tabItem and m_content were taken at
    std::vector<Placed> m_placed;
    SIZE m_tabItem = {}; // a tab's own size, before the extra height
    SIZE m_content = {}; // the whole client area
    POINT m_scroll = {}; // how far the client area is scrolled
    HFONT m_hDialogFont = nullptr;
    HFONT m_hScaledFont = nullptr; // owned: the dialog font at another DPI
};
