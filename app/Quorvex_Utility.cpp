#include "app/Quorvex_Utility.h"

#include "app/Quorvex_UtilityDlg.h"

CQuorvex_UtilityApp theApp;

const MessageMap* CQuorvex_UtilityApp::GetMessageMap() const
{
    static const MessageMap map{CWinAppEx::GetThisMessageMap(),
                                {
                                    MapCommand(ID_HELP, &CQuorvex_UtilityApp::OnHelp),
                                }};
    return &map;
}

BOOL CQuorvex_UtilityApp::InitInstance()
{
    INITCOMMONCONTROLSEX initControls;
    initControls.dwSize = sizeof(initControls);
    initControls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&initControls);

    CWinAppEx::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey(L"Local AppWizard-Generated Applications");

    CQuorvex_UtilityDlg dlg;
    // Not left dangling: ~CWnd clears m_pMainWnd before dlg is gone.
    // cppcheck-suppress danglingLifetime
    m_pMainWnd = &dlg;
    dlg.DoModal();

    // No message loop of our own: returning FALSE ends the program.
    return FALSE;
}
