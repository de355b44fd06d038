#pragma once

#include <array>
#include <vector>

#include "events/EventPage.h"
#include "pages/System1Page.h"
#include "pages/System2Page.h"
#include "pages/IOPage.h"
#include "pages/ModulePage.h"
#include "platform/Afx.h"

// The main window: the five pages in a tab control, the hidden status line, "Load Default" and
// "Save". It takes the device and opens the connection at start-up, and closes the connection and
// lets the device go when it is destroyed.
class CQuorvex_UtilityDlg : public CDialog
{
public:
    CQuorvex_UtilityDlg();
    ~CQuorvex_UtilityDlg() override = default;
    const MessageMap* GetMessageMap() const override;

    HICON m_hIcon;
    CTabCtrl m_tabPages;
    CEdit m_editStatus;
    CSystem1Page m_dlgTab1;
    CSystem2Page m_dlgTab2;
    CIOPage m_dlgTab3;
    CModulePage m_dlgTab4;
    CEventPage m_dlgTab5;
    bool m_bDeviceHeld = false; // from Connect to Disconnect no other program uses the device
    bool m_bChangesOff = false; // by the administrator's policy, read once at start

    // Scrolls as little as shows the control, where the window scrolls.
    void ScrollIntoView(HWND hControl);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDestroy();
    void OnTcnSelchangeTab(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBnClickedLoadDefault();
    void OnBnClickedSave();
    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);

private:
    // A control and its place in its parent at the DPI the window opened with.
    struct Placed
    {
        HWND hWnd;
        RECT rect;
    };

    void RecordLayout();
    void LayOutPages();
    void FitFieldTexts();
    void FitToWorkArea();
    void ScrollTo(int x, int y);
    // The whole client area at the current DPI.
    SIZE Content() const;
    int LineStep() const;

    UINT m_nDpi = 96;       // the monitor's the window is on
    UINT m_nLayoutDpi = 96; // the one m_placed, m_tabItem and m_content were taken at
    std::vector<Placed> m_placed;
    SIZE m_tabItem = {}; // a tab's own size, before the extra height
    SIZE m_content = {}; // the whole client area
    POINT m_scroll = {}; // how far the client area is scrolled
    HFONT m_hDialogFont = nullptr;
    HFONT m_hScaledFont = nullptr; // owned: the dialog font at another DPI

    // The five pages in tab order.
    std::array<CDialog*, 5> Pages();
    // The settings page of a tab, or nullptr for "Event" and for no tab.
    CRefreshingPage* RefreshingPage(int nTab);
};
