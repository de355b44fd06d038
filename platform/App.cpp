#include "platform/Afx.h"

#include <string>

namespace
{
// The application object is built during static initialisation on the thread that then runs
// WinMain; other threads (the device library's) have no thread object.
thread_local CWinThread* t_pThread = nullptr;

std::wstring ModuleBaseName()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    return name.substr(0, name.find_last_of(L'.'));
}

LPCWSTR ModuleAppName()
{
    static const std::wstring appName = ModuleBaseName();
    return appName.c_str();
}

CWinApp* g_pApp = nullptr;
} // namespace

CWinThread::CWinThread()
{
    t_pThread = this;
}

CWinApp::CWinApp() : m_hInstance(::GetModuleHandleW(nullptr)), m_pszAppName(ModuleAppName())
{
    g_pApp = this;
}

const MessageMap* CWinApp::GetThisMessageMap()
{
    static const MessageMap map{CCmdTarget::GetThisMessageMap(), {}};
    return &map;
}

const MessageMap* CWinApp::GetMessageMap() const
{
    return GetThisMessageMap();
}

CWinThread* AfxGetThread()
{
    return t_pThread;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_pApp ? g_pApp->m_hInstance : ::GetModuleHandleW(nullptr);
}

LPCWSTR AfxGetAppName()
{
    return g_pApp ? g_pApp->m_pszAppName : ModuleAppName();
}

void AfxEnableControlContainer()
{
    // The program hosts no embedded controls of other components; nothing to prepare.
}

int AfxWinMain()
{
    CWinThread* pThread = AfxGetThread();
    if (!pThread)
        return 1;
    pThread->InitInstance();
    return pThread->ExitInstance();
}
