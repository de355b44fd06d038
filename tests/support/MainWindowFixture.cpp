#include "tests/support/MainWindowFixture.h"

std::wstring WindowText(HWND hWnd)
{
    wchar_t text[512] = {};
    ::GetWindowTextW(hWnd, text, 512);
    return text;
}

std::wstring ControlText(const CWnd& parent, int nID)
{
    return WindowText(::GetDlgItem(parent.m_hWnd, nID));
}

namespace
{
// The items of a list box or a combo box, given its count, length and text messages.
std::vector<std::wstring> ItemTexts(HWND hWnd, UINT getCount, UINT getTextLength, UINT getText)
{
    std::vector<std::wstring> items;
    const int count = static_cast<int>(::SendMessageW(hWnd, getCount, 0, 0));
    for (int i = 0; i < count; ++i)
    {
        std::wstring text(::SendMessageW(hWnd, getTextLength, i, 0), L'\0');
        ::SendMessageW(hWnd, getText, i, reinterpret_cast<LPARAM>(text.data()));
        items.push_back(text);
    }
    return items;
}
} // namespace

std::vector<std::wstring> ComboItems(const CWnd& page, int nID)
{
    return ItemTexts(::GetDlgItem(page.m_hWnd, nID), CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

std::vector<std::wstring> ListItems(HWND hList)
{
    return ItemTexts(hList, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

int Selection(const CWnd& page, int nID)
{
    return static_cast<int>(::SendDlgItemMessageW(page.m_hWnd, nID, CB_GETCURSEL, 0, 0));
}

MainWindowTest::MainWindowTest()
{
    // The boxes carry the program's name; the test executable has a name of its own.
    theApp.m_pszAppName = L"Quorvex_Utility";
    // The live polls' counts are program-wide and their parity picks the first read: each test
    // starts them at zero as the program does, not where the test before it left them.
    CSystem1Page::s_nLivePollCount = 0;
    CIOPage::s_nLivePollCount = 0;
}

MainWindowTest::~MainWindowTest()
{
    if (dlg && dlg->m_hWnd)
        ::DestroyWindow(dlg->m_hWnd);
    dlg.reset();
    theApp.m_pMainWnd = nullptr;
}

void MainWindowTest::Open()
{
    dlg = std::make_unique<CQuorvex_UtilityDlg>();
    theApp.m_pMainWnd = dlg.get();
    ASSERT_TRUE(dlg->Create(IDD_QUORVEX_UTILITY_DIALOG, nullptr));
}

CDialog& MainWindowTest::TabPage(int nTab) const
{
    CDialog* pages[] = {&dlg->m_dlgTab1, &dlg->m_dlgTab2, &dlg->m_dlgTab3, &dlg->m_dlgTab4,
                        &dlg->m_dlgTab5};
    return *pages[nTab];
}

void MainWindowTest::SelectTab(int nIndex)
{
    HWND hTab = dlg->m_tabPages.m_hWnd;
    ::SendMessageW(hTab, TCM_SETCURSEL, nIndex, 0);
    NMHDR header{hTab, IDC_TAB_PAGES, static_cast<UINT>(TCN_SELCHANGE)};
    ::SendMessageW(dlg->m_hWnd, WM_NOTIFY, IDC_TAB_PAGES, reinterpret_cast<LPARAM>(&header));
}

void MainWindowTest::Click(const CWnd& parent, int nID)
{
    ::SendMessageW(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(parent.m_hWnd, nID)));
}

void MainWindowTest::SelectItem(const CWnd& parent, int nComboID, int nIndex)
{
    ::SendDlgItemMessageW(parent.m_hWnd, nComboID, CB_SETCURSEL, nIndex, 0);
}
