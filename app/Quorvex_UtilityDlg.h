#pragma once

#include <string>
#include <vector>

#include "app/ScreenFit.h"
#include "device/DeviceSession.h"
#include "events/EventPage.h"
#include "pages/System1Page.h"
#include "pages/System2Page.h"
#include "pages/IOPage.h"
#include "pages/ModulePage.h"
#include "platform/Afx.h"

// The main window: the five pages in a tab control, the status line (hidden unless the
// administrator turned something off), "Load Default" and "Save". It takes the device and opens the
// connection at start-up, and closes the connection and lets the device go when it is destroyed.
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
    // Held from start-up to OnDestroy: no other program uses the device meanwhile.
    DeviceSession m_device{DeviceUser::Window, DeviceSession::DisconnectAlways};
    // What the administrator's policies turn off, said in the status line; empty: it is hidden.
    std::wstring m_strNotice;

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
    CScreenFit m_screenFit;

    // A tab: its title, the template its page is created from, the page, and the page as a
    // settings page (nullptr for "Event").
    struct Tab
    {
        LPCWSTR title;
        UINT nTemplate;
        CDialog& page;
        CRefreshingPage* settings;
    };
    const std::vector<Tab> m_tabs;

    // The settings page of a tab, or nullptr for "Event" and for no tab.
    CRefreshingPage* SettingsPage(int nTab) const;
};
