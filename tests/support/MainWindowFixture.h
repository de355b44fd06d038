// A test fixture with the real main window, built from its template with all five pages, on a
// fake device, virtual timers, recorded message boxes and a fixed local time.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Quorvex_Utility.h"
#include "app/Quorvex_UtilityDlg.h"
#include "res/resource.h"
#include "support/FakeDevice.h"
#include "tests/support/TestSeams.h"

std::wstring WindowText(HWND hWnd);
std::wstring ControlText(const CWnd& parent, int nID);
// A choice list's items in index order, and its selection.
std::vector<std::wstring> ComboItems(const CWnd& page, int nID);
// A list box's lines in index order.
std::vector<std::wstring> ListItems(HWND hList);
int Selection(const CWnd& page, int nID);

class MainWindowTest : public ::testing::Test
{
protected:
    MainWindowTest();
    ~MainWindowTest() override;

    // Creates the main window as start-up does: the pages, the version line, Connect.
    void Open();
    // What a user does: choose a tab, click a button, pick a list item.
    void SelectTab(int nIndex);
    void Click(const CWnd& parent, int nID);
    void SelectItem(const CWnd& parent, int nComboID, int nIndex);
    void Advance(UINT nMilliseconds) { seams.timers.Advance(nMilliseconds); }
    // Runs the first staged refresh of the shown page to its end.
    void FinishStagedRefresh() { Advance(2000); }

    std::wstring Status() const { return WindowText(dlg->m_editStatus.m_hWnd); }
    bool StatusShown() const { return ::IsWindowVisible(dlg->m_editStatus.m_hWnd) != FALSE; }
    // The page of a tab, 0 to 4.
    CDialog& TabPage(int nTab) const;

    TestSeams seams;
    FakeDevice device;
    std::unique_ptr<CQuorvex_UtilityDlg> dlg;
};
