/*
 * Runs dialogs from resource templates, modal or modeless, and hands each of their messages to the
 * C++ object behind the window. DoModal and Create pass the object's pointer as the creation
 * parameter. DialogProc stores it in the DWLP_USER slot on WM_INITDIALOG and then sends every
 * message through OnWndMsg until WM_NCDESTROY unhooks it. OnInitDialog and OnOK move data through
 * DoDataExchange, to the controls and back.
 */
#include "platform/Afx.h"

const CRuntimeClass CDialog::classCDialog = {"CDialog", &CWnd::classCWnd};

// The help id starts out as the template id.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

const CRuntimeClass* CDialog::GetRuntimeClass() const
{
    return &classCDialog;
}

const MessageMap* CDialog::GetThisMessageMap()
{
    static const MessageMap map{CWnd::GetThisMessageMap(),
                                {
                                    MapCommand(IDOK, &CDialog::OnOK),
                                    MapCommand(IDCANCEL, &CDialog::OnCancel),
                                }};
    return &map;
}

const MessageMap* CDialog::GetMessageMap() const
{
    return GetThisMessageMap();
}

INT_PTR CDialog::DoModal()
{
    // With no parent given, the main window owns the dialog (unless this is the main window).
    HWND hOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // The pMain != this test keeps a dialog that is itself the main window from being made its own
    // owner.
    if (!m_pParentWnd)
        if (CWnd* pMain = AfxGetMainWnd(); pMain && pMain != this)
            hOwner = pMain->m_hWnd;
    return ::DialogBoxParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), hOwner,
                             DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    HWND hWnd = ::CreateDialogParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(nIDTemplate),
                                     pParentWnd ? pParentWnd->m_hWnd : nullptr, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    // CreateDialogParamW has already sent WM_INITDIALOG by the time this returns, so OnInitDialog
    // has run.
    return hWnd != nullptr;
}

void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// The one dialog procedure: finds the C++ object for the window and runs its message map.
INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        // The pointer is stored before OnInitDialog runs, so messages that OnInitDialog sends to
        // its own window already reach the object.
        CDialog* pDialog = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        pDialog->m_hWnd = hWnd;
        return pDialog->OnInitDialog();
    }

    CDialog* pDialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hWnd, DWLP_USER));
    // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no object and get the
    // dialog manager's default handling.
    if (!pDialog)
        return FALSE;
    LRESULT result = 0;
    bool bHandled = pDialog->OnWndMsg(message, wParam, lParam, &result);
    // WM_NCDESTROY is the window's last message. Clearing the slot and m_hWnd after its handler
    // keeps the object from being reached through a dead handle.
    if (message == WM_NCDESTROY)
    {
        ::SetWindowLongPtrW(hWnd, DWLP_USER, 0);
        pDialog->m_hWnd = nullptr;
    }
    if (!bHandled)
        return FALSE;
    // These few messages return their result directly from a dialog procedure.
    switch (message)
    {
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return result;
    // Any other handled message leaves its result in DWLP_MSGRESULT, and TRUE tells the dialog
    // manager the message was processed.
    default:
        ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
}
