#include "pages/DialogConfigTab4.h"

#include "res/resource.h"

const CRuntimeClass CDialogConfigTab4::classCDialogConfigTab4 = {"CDialogConfigTab4",
                                                                 &CDialog::classCDialog};

CDialogConfigTab4::CDialogConfigTab4()
    : CRefreshingPage(IDD_DIALOG_CONFIG_TAB4, Schedule{100, {}, {}})
{
}

const CRuntimeClass* CDialogConfigTab4::GetRuntimeClass() const
{
    return &classCDialogConfigTab4;
}

const MessageMap* CDialogConfigTab4::GetMessageMap() const
{
    static const MessageMap map{CDialog::GetThisMessageMap(),
                                {
                                    MapTimer(&CDialogConfigTab4::OnTimer),
                                }};
    return &map;
}

void CDialogConfigTab4::DoDataExchange(CDataExchange* pDX)
{
    CRefreshingPage::DoDataExchange(pDX);
}

BOOL CDialogConfigTab4::OnInitDialog()
{
    CRefreshingPage::OnInitDialog();
    return TRUE;
}
