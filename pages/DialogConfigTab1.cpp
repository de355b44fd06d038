#include "pages/DialogConfigTab1.h"

#include "res/resource.h"

const CRuntimeClass CDialogConfigTab1::classCDialogConfigTab1 = {"CDialogConfigTab1",
                                                                 &CDialog::classCDialog};

CDialogConfigTab1::CDialogConfigTab1()
    : CRefreshingPage(IDD_DIALOG_CONFIG_TAB1, Schedule{100, {}, {}})
{
}

const CRuntimeClass* CDialogConfigTab1::GetRuntimeClass() const
{
    return &classCDialogConfigTab1;
}

const MessageMap* CDialogConfigTab1::GetMessageMap() const
{
    static const MessageMap map{CDialog::GetThisMessageMap(),
                                {
                                    MapTimer(&CDialogConfigTab1::OnTimer),
                                }};
    return &map;
}

void CDialogConfigTab1::DoDataExchange(CDataExchange* pDX)
{
    CRefreshingPage::DoDataExchange(pDX);
}

BOOL CDialogConfigTab1::OnInitDialog()
{
    CRefreshingPage::OnInitDialog();
    return TRUE;
}
