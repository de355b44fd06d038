/*
 * Builds the About box from its dialog template; it handles no messages beyond CDialog's.
 */
#include "app/AboutDlg.h"

#include "res/resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

const MessageMap* CAboutDlg::GetMessageMap() const
{
    static const MessageMap map{CDialog::GetThisMessageMap(), {}};
    return &map;
}
