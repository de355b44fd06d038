#include "pages/DialogConfigTab2.h"

#include "res/resource.h"

const CRuntimeClass CDialogConfigTab2::classCDialogConfigTab2 = {"CDialogConfigTab2",
                                                                 &CDialog::classCDialog};

CDialogConfigTab2::CDialogConfigTab2()
    : CRefreshingPage(IDD_DIALOG_CONFIG_TAB2, Schedule{100, {}, {}})
{
}

const CRuntimeClass* CDialogConfigTab2::GetRuntimeClass() const
{
    return &classCDialogConfigTab2;
}

const MessageMap* CDialogConfigTab2::GetMessageMap() const
{
    static const MessageMap map{CDialog::GetThisMessageMap(),
                                {
                                    MapTimer(&CDialogConfigTab2::OnTimer),
                                }};
    return &map;
}

void CDialogConfigTab2::DoDataExchange(CDataExchange* pDX)
{
    CRefreshingPage::DoDataExchange(pDX);
}

BOOL CDialogConfigTab2::OnInitDialog()
{
    CRefreshingPage::OnInitDialog();
    return TRUE;
}
