#include "events/DialogConfigTab5.h"

#include "res/resource.h"

const CRuntimeClass CDialogConfigTab5::classCDialogConfigTab5 = {"CDialogConfigTab5",
                                                                 &CDialog::classCDialog};

CDialogConfigTab5::CDialogConfigTab5() : CDialog(IDD_DIALOG_CONFIG_TAB5) {}

const CRuntimeClass* CDialogConfigTab5::GetRuntimeClass() const
{
    return &classCDialogConfigTab5;
}

const MessageMap* CDialogConfigTab5::GetMessageMap() const
{
    static const MessageMap map{CDialog::GetThisMessageMap(), {}};
    return &map;
}

void CDialogConfigTab5::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CDialogConfigTab5::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}
