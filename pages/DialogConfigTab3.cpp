#include "pages/DialogConfigTab3.h"

#include "res/resource.h"

const CRuntimeClass CDialogConfigTab3::classCDialogConfigTab3 = {"CDialogConfigTab3",
                                                                 &CDialog::classCDialog};

CDialogConfigTab3::CDialogConfigTab3()
    : CRefreshingPage(IDD_DIALOG_CONFIG_TAB3, Schedule{100, {}, {}})
{
}

const CRuntimeClass* CDialogConfigTab3::GetRuntimeClass() const
{
    return &classCDialogConfigTab3;
}

const MessageMap* CDialogConfigTab3::GetMessageMap() const
{
    static const MessageMap map{CDialog::GetThisMessageMap(),
                                {
                                    MapTimer(&CDialogConfigTab3::OnTimer),
                                }};
    return &map;
}

void CDialogConfigTab3::DoDataExchange(CDataExchange* pDX)
{
    CRefreshingPage::DoDataExchange(pDX);
}

BOOL CDialogConfigTab3::OnInitDialog()
{
    CRefreshingPage::OnInitDialog();
    return TRUE;
}
