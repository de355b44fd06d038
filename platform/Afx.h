// A thin class layer over Win32 with the names the program is written against. Each window class
// holds an HWND and forwards to Win32; dialogs come from the resource templates and controls are
// the system's own.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Services.h"

class CCmdTarget;
class CWnd;

// The standard Help command.
constexpr UINT ID_HELP = 0xE146;

// Run-time class record: the class name and its base, for GetRuntimeClass and IsKindOf.
struct CRuntimeClass
{
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
};

class CObject
{
public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
};

// Message maps: a static table per class, searched from the most derived class to its bases.
// The helpers below turn a member function into an entry, checking its signature.
struct MessageMapEntry
{
    UINT nMessage;
    UINT nCode; // notification code, for WM_COMMAND and WM_NOTIFY
    UINT nID;   // control id, for WM_COMMAND and WM_NOTIFY
    std::function<LRESULT(CCmdTarget&, WPARAM, LPARAM)> handler;
};

struct MessageMap
{
    const MessageMap* pBaseMap;
    std::vector<MessageMapEntry> entries;
};

class CCmdTarget : public CObject
{
public:
    virtual const MessageMap* GetMessageMap() const;
    static const MessageMap* GetThisMessageMap();
};

class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
    {
    }
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

class CWnd : public CCmdTarget
{
public:
    static const CRuntimeClass classCWnd;

    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;
    const CRuntimeClass* GetRuntimeClass() const override;

    HWND m_hWnd = nullptr;

    void SetWindowText(LPCWSTR lpszString);
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    void MoveWindow(const RECT& rect, BOOL bRepaint = TRUE);
    void GetClientRect(RECT* pRect) const;
    HMENU GetSystemMenu(BOOL bRevert) const;
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
    BOOL KillTimer(UINT_PTR nIDEvent);
    // Caption nullptr: the application's name, as every box of the program carries.
    int MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // Runs the message through the message maps; false when no entry took it or the handler
    // asked for the default handling.
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Lets the window system do what it does by default with the message being handled.
    void Default();

    void OnTimer(UINT_PTR nIDEvent);
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    void OnDestroy();
};

class CDialog : public CWnd
{
public:
    static const CRuntimeClass classCDialog;

    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;
    static const MessageMap* GetThisMessageMap();

    INT_PTR DoModal();
    // Modeless creation as a child of pParentWnd.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd);
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    virtual BOOL OnInitDialog();

protected:
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDHelp;
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
};

class CEdit : public CWnd
{
};

class CComboBox : public CWnd
{
public:
    void ResetContent();
    int InsertString(int nIndex, LPCWSTR lpszString);
    int SetCurSel(int nSelect);
    int GetCurSel() const;
};

class CListBox : public CWnd
{
public:
    int GetCount() const;
    int DeleteString(UINT nIndex);
    int InsertString(int nIndex, LPCWSTR lpszItem);
    int SetCaretIndex(int nIndex, BOOL bScroll = TRUE);
};

class CTabCtrl : public CWnd
{
public:
    LONG InsertItem(int nItem, LPCWSTR lpszItem);
    int SetCurSel(int nItem);
    int GetCurSel() const;
    BOOL GetItemRect(int nItem, RECT* pRect) const;
    void SetItemSize(SIZE size);
};

class CPaintDC
{
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    HDC m_hDC;

private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps;
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CWinThread : public CCmdTarget
{
public:
    CWinThread();
    CWnd* m_pMainWnd = nullptr;
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }
    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }
};

class CWinApp : public CWinThread
{
public:
    CWinApp();
    const MessageMap* GetMessageMap() const override;
    static const MessageMap* GetThisMessageMap();
    BOOL InitInstance() override { return TRUE; }
    // The program has no help content: the standard Help command shows nothing.
    void OnHelp() {}

    HINSTANCE m_hInstance;
    LPCWSTR m_pszAppName; // the executable's name without its extension
    LPCWSTR m_pszRegistryKey = nullptr;

protected:
    // Only names the key; nothing is written to the registry.
    void SetRegistryKey(LPCWSTR lpszRegistryKey) { m_pszRegistryKey = lpszRegistryKey; }
};

class CWinAppEx : public CWinApp
{
};

// The thread's application object, or nullptr on any thread but the one that built it.
CWinThread* AfxGetThread();
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
LPCWSTR AfxGetAppName();
void AfxEnableControlContainer();
// The program's entry after the device library is loaded: InitInstance, then the exit code.
int AfxWinMain();

// Message-map entries. T is the class whose map holds the entry.
template <class T> MessageMapEntry MapTimer(void (T::*pfn)(UINT_PTR))
{
    return {WM_TIMER, 0, 0,
            [pfn](CCmdTarget& target, WPARAM wParam, LPARAM)
            {
                (static_cast<T&>(target).*pfn)(wParam);
                return LRESULT(0);
            }};
}

template <class T> MessageMapEntry MapSysCommand(void (T::*pfn)(UINT, LPARAM))
{
    return {WM_SYSCOMMAND, 0, 0,
            [pfn](CCmdTarget& target, WPARAM wParam, LPARAM lParam)
            {
                (static_cast<T&>(target).*pfn)(static_cast<UINT>(wParam), lParam);
                return LRESULT(0);
            }};
}

// WM_PAINT, WM_DESTROY and other messages whose handler takes nothing.
template <class T> MessageMapEntry MapMessage(UINT nMessage, void (T::*pfn)())
{
    return {nMessage, 0, 0,
            [pfn](CCmdTarget& target, WPARAM, LPARAM)
            {
                (static_cast<T&>(target).*pfn)();
                return LRESULT(0);
            }};
}

template <class T> MessageMapEntry MapMessage(UINT nMessage, LRESULT (T::*pfn)(WPARAM, LPARAM))
{
    return {nMessage, 0, 0, [pfn](CCmdTarget& target, WPARAM wParam, LPARAM lParam) {
                return (static_cast<T&>(target).*pfn)(wParam, lParam);
            }};
}

template <class T> MessageMapEntry MapQueryDragIcon(HCURSOR (T::*pfn)())
{
    return {WM_QUERYDRAGICON, 0, 0, [pfn](CCmdTarget& target, WPARAM, LPARAM) {
                return reinterpret_cast<LRESULT>((static_cast<T&>(target).*pfn)());
            }};
}

template <class T> MessageMapEntry MapCommand(UINT nID, void (T::*pfn)())
{
    return MessageMapEntry{WM_COMMAND, 0, nID,
                           [pfn](CCmdTarget& target, WPARAM, LPARAM)
                           {
                               (static_cast<T&>(target).*pfn)();
                               return LRESULT(0);
                           }};
}

template <class T> MessageMapEntry MapButtonClicked(UINT nID, void (T::*pfn)())
{
    MessageMapEntry entry = MapCommand(nID, pfn);
    entry.nCode = BN_CLICKED;
    return entry;
}

template <class T> MessageMapEntry MapNotify(UINT nCode, UINT nID, void (T::*pfn)(NMHDR*, LRESULT*))
{
    return {WM_NOTIFY, nCode, nID,
            [pfn](CCmdTarget& target, WPARAM, LPARAM lParam)
            {
                LRESULT result = 0;
                (static_cast<T&>(target).*pfn)(reinterpret_cast<NMHDR*>(lParam), &result);
                return result;
            }};
}
