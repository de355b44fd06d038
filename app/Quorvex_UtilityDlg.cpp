#include "app/Quorvex_UtilityDlg.h"

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>

#include "app/AboutDlg.h"
#include "device/DeviceSession.h"
#include "device/EventLog.h"
#include "device/Quorvex.h"
#include "device/Settings.h"
#include "res/resource.h"

namespace
{
// What the window says of a change that was cut off: the status line's text (empty when there
// was none) and, when settings were changed behind the technician's back or the vehicle needs
// attention, the type of the one message box that says it too.
struct RecoveryNotice
{
    std::wstring text;
    std::optional<UINT> nBoxType;
};

RecoveryNotice NoticeOf(const Recovery& recovery)
{
    std::wstring restored;
    std::wstring different;
    for (const RecoveredSetting& found : recovery.Settings())
    {
        if (found.outcome == PutBack::AsBefore)
            continue;
        std::wstring& list = found.outcome == PutBack::Restored ? restored : different;
        list += (list.empty() ? L"" : L", ") + Wide(found.setting->label) + L" " +
                TextOf(*found.setting, found.before);
    }
    if (!different.empty())
        return {L"A change cut off earlier could not be put back (" + different +
                    L" expected). The vehicle needs attention.",
                MB_ICONEXCLAMATION};
    if (!recovery.damaged.empty())
        return {L"A damaged change record was not acted on: " + Wide(recovery.damaged.front()) +
                    L".",
                MB_ICONEXCLAMATION};
    if (!restored.empty())
        return {L"A change cut off earlier was put back: " + restored + L".", MB_OK};
    if (!recovery.groups.empty())
        return {L"A change cut off earlier had not reached the device.", std::nullopt};
    return {};
}

// ", PCB : B, MCU DTP : 5, MCU BL : 2": each part says "?" alone when its read fails.
std::wstring DeviceVersions()
{
    const auto part = [](LPCWSTR label, int result, LPCWSTR format, int value)
    {
        wchar_t text[64];
        if (result == 1)
            swprintf(text, 64, format, value);
        return std::wstring(L", ") + label + L" : " + (result == 1 ? text : L"?");
    };
    int hw = 0;
    const int hwResult = GetHWVersion(&hw);
    std::wstring versions = part(L"PCB", hwResult, L"%c", BoardLetter(hw));
    int dtp = 0;
    const int dtpResult = GetDTPVersion(&dtp);
    versions += part(L"MCU DTP", dtpResult, L"%d", dtp);
    int bl = 0;
    const int blResult = GetBLVersion(&bl);
    versions += part(L"MCU BL", blResult, L"%d", bl);
    return versions;
}

// How long the window waits for a command of quorvexctl to finish with the device before it starts
// without it.
constexpr DWORD kDeviceWaitMs = 3000;
} // namespace

CQuorvex_UtilityDlg::CQuorvex_UtilityDlg()
    : CDialog(IDD_QUORVEX_UTILITY_DIALOG),
      m_hIcon(::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_tabs{{L"System 1", IDD_SYSTEM1_PAGE, m_dlgTab1, &m_dlgTab1},
             {L"System 2", IDD_SYSTEM2_PAGE, m_dlgTab2, &m_dlgTab2},
             {L"I/O", IDD_IO_PAGE, m_dlgTab3, &m_dlgTab3},
             {L"Module", IDD_MODULE_PAGE, m_dlgTab4, &m_dlgTab4},
             {L"Event", IDD_EVENT_PAGE, m_dlgTab5, nullptr}}
{
}

const MessageMap* CQuorvex_UtilityDlg::GetMessageMap() const
{
    static const MessageMap map{
        CDialog::GetThisMessageMap(),
        {
            MapSysCommand(&CQuorvex_UtilityDlg::OnSysCommand),
            MapMessage(WM_PAINT, &CQuorvex_UtilityDlg::OnPaint),
            MapQueryDragIcon(&CQuorvex_UtilityDlg::OnQueryDragIcon),
            MapMessage(WM_DESTROY, &CQuorvex_UtilityDlg::OnDestroy),
            MapNotify(TCN_SELCHANGE, IDC_TAB_PAGES, &CQuorvex_UtilityDlg::OnTcnSelchangeTab),
            MapButtonClicked(IDC_BUTTON_LOAD_DEFAULT, &CQuorvex_UtilityDlg::OnBnClickedLoadDefault),
            MapButtonClicked(IDC_BUTTON_SAVE, &CQuorvex_UtilityDlg::OnBnClickedSave),
            MapMessage(WM_DPICHANGED, &CQuorvex_UtilityDlg::OnDpiChanged),
            MapMessage(WM_VSCROLL, &CQuorvex_UtilityDlg::OnVScroll),
            MapMessage(WM_HSCROLL, &CQuorvex_UtilityDlg::OnHScroll),
            MapMessage(WM_MOUSEWHEEL, &CQuorvex_UtilityDlg::OnMouseWheel),
            MapMessage(WM_SETTINGCHANGE, &CQuorvex_UtilityDlg::OnSettingChange),
            MapMessage(WM_DISPLAYCHANGE, &CQuorvex_UtilityDlg::OnDisplayChange),
        }};
    return &map;
}

void CQuorvex_UtilityDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TAB_PAGES, m_tabPages);
    DDX_Control(pDX, IDC_EDIT_STATUS, m_editStatus);
}

BOOL CQuorvex_UtilityDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (HMENU hSysMenu = GetSystemMenu(FALSE))
    {
        wchar_t aboutItem[128] = {};
        ::LoadStringW(AfxGetInstanceHandle(), IDS_ABOUTBOX, aboutItem, 128);
        if (aboutItem[0])
        {
            ::AppendMenuW(hSysMenu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(hSysMenu, MF_STRING, IDM_ABOUTBOX, aboutItem);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    std::vector<CDialog*> pages;
    for (const Tab& tab : m_tabs)
    {
        m_tabPages.InsertItem(static_cast<int>(pages.size()), tab.title);
        // Each page initialises while it is created, before the connection opens.
        tab.page.Create(tab.nTemplate, &m_tabPages);
        pages.push_back(&tab.page);
        if (tab.settings)
            tab.settings->ReportTo(
                [this](const std::wstring& text, bool bFailed)
                {
                    m_editStatus.SetWindowText(text.c_str());
                    // The status line is hidden: a failure must not look like nothing happened.
                    if (bFailed)
                        MessageBox(text.c_str(), nullptr, MB_ICONEXCLAMATION);
                });
    }
    m_tabPages.SetCurSel(0);

    m_screenFit.Start(*this, m_tabPages, pages);
    for (CDialog* pPage : pages)
        pPage->ShowWindow(pPage == pages.front() ? SW_SHOW : SW_HIDE);
    // The status line is shown only for the administrator's notice (below); messages are still
    // written into it.
    m_editStatus.ShowWindow(SW_HIDE);

    int major = 0;
    int minor = 0;
    Get_DLL_Version(&major, &minor);
    wchar_t dllPart[64];
    swprintf(dllPart, 64, L"DLL ver : %d.%d", major, minor);
    m_editStatus.SetWindowText(dllPart);

    std::wstring recovered;
    m_device.ReportFailures();
    if (!m_device.Take(kDeviceWaitMs))
    {
        // Connected, the window would talk to the device in the middle of the other program's
        // work; so it starts as it does without a device.
        const std::wstring text =
            L"The device is in use by " + m_device.Failure().text +
            L".\n\nQuorvex Utility starts without the device: every value shows \"?\". Close it "
            L"and start it again when the other program has finished.";
        MessageBox(text.c_str(), nullptr, MB_ICONEXCLAMATION);
    }
    else if (!m_device.Connect())
    {
        MessageBox(m_device.Failure().text.c_str(), nullptr, MB_ICONEXCLAMATION);
    }
    else
    {
        m_editStatus.SetWindowText((dllPart + DeviceVersions()).c_str());
        // The connection put back a change another program began and could not finish (killed,
        // or the vehicle lost power). The technician must learn of settings changed behind their
        // back, and of a vehicle that needs attention.
        const RecoveryNotice cutOff = NoticeOf(m_device.Recovered());
        recovered = cutOff.text;
        if (cutOff.nBoxType)
            MessageBox(recovered.c_str(), nullptr, *cutOff.nBoxType);
    }

    // The administrator's notices, which the status line then shows for the whole run, so that
    // what cannot be changed has a visible reason; and after them what the recovery did.
    const auto notice = [](std::wstring& notices, const std::wstring& text)
    { notices += (notices.empty() ? L"" : L" ") + text; };
    // Every value is still shown; nothing that changes the device can be pressed.
    if (m_device.ChangesOff())
    {
        for (const Tab& tab : m_tabs)
            if (tab.settings)
                tab.settings->TurnChangesOff();
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BUTTON_LOAD_DEFAULT), FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BUTTON_SAVE), FALSE);
        notice(m_strNotice, kChangesTurnedOff);
    }
    // Values the policy holds that are no setting's are quorvexctl's to report to the
    // administrator; a technician can do nothing about them.
    if (const SettingsPolicy& policy = m_device.Policy(); !policy.values.empty())
    {
        for (const Tab& tab : m_tabs)
            if (tab.settings)
                tab.settings->FollowPolicy(policy);
        notice(m_strNotice, kSetByAdministrator);
    }
    std::wstring status = m_strNotice;
    if (!recovered.empty())
        notice(status, recovered);
    if (!status.empty())
        m_editStatus.SetWindowText(status.c_str());
    if (!m_strNotice.empty())
        m_editStatus.ShowWindow(SW_SHOW);

    m_dlgTab1.StartRefresh();
    return TRUE;
}

LRESULT CQuorvex_UtilityDlg::OnDpiChanged(WPARAM wParam, LPARAM lParam)
{
    return m_screenFit.OnDpiChanged(wParam, lParam);
}

LRESULT CQuorvex_UtilityDlg::OnVScroll(WPARAM wParam, LPARAM)
{
    return m_screenFit.OnVScroll(wParam);
}

LRESULT CQuorvex_UtilityDlg::OnHScroll(WPARAM wParam, LPARAM)
{
    return m_screenFit.OnHScroll(wParam);
}

LRESULT CQuorvex_UtilityDlg::OnMouseWheel(WPARAM wParam, LPARAM)
{
    return m_screenFit.OnMouseWheel(wParam);
}

LRESULT CQuorvex_UtilityDlg::OnSettingChange(WPARAM wParam, LPARAM)
{
    return m_screenFit.OnSettingChange(wParam);
}

LRESULT CQuorvex_UtilityDlg::OnDisplayChange(WPARAM, LPARAM)
{
    return m_screenFit.OnDisplayChange();
}

void CQuorvex_UtilityDlg::OnTcnSelchangeTab(NMHDR*, LRESULT* pResult)
{
    m_editStatus.SetWindowText(m_strNotice.c_str());

    for (const Tab& tab : m_tabs)
        tab.page.ShowWindow(SW_HIDE);

    int nSelected = m_tabPages.GetCurSel();
    if (nSelected < 0 || nSelected >= static_cast<int>(m_tabs.size()))
    {
        // No tab selected: fall back to the first.
        nSelected = 0;
        m_tabPages.SetCurSel(0);
    }
    m_tabs[static_cast<size_t>(nSelected)].page.ShowWindow(SW_SHOW);
    // The Event page has no staged refresh.
    if (CRefreshingPage* pPage = SettingsPage(nSelected))
        pPage->StartRefresh();
    *pResult = 0;
}

CRefreshingPage* CQuorvex_UtilityDlg::SettingsPage(int nTab) const
{
    return nTab >= 0 && nTab < static_cast<int>(m_tabs.size())
               ? m_tabs[static_cast<size_t>(nTab)].settings
               : nullptr;
}

void CQuorvex_UtilityDlg::OnBnClickedLoadDefault()
{
    if (m_device.ChangesOff())
        return;
    // Unlike quorvexctl's defaults, no change record: the technician asked for the factory
    // settings and sees them read back at once, and nothing here can stop the window half-way
    // through a change of its own; if it is killed during the call, the device holds either
    // the old settings or the defaults, and the next start reads whichever it is.
    const bool bDone = kLoadDefault.send() == 1;
    ReportWindowAction(kLoadDefault, bDone);
    if (!bDone)
    {
        m_editStatus.SetWindowText(kLoadDefault.call.Failed().c_str());
        MessageBox(L"Loading factory default settings failed!!!", nullptr, MB_ICONEXCLAMATION);
        return;
    }
    m_editStatus.SetWindowText(kLoadDefault.call.Succeeded().c_str());
    MessageBox(L"Loading factory default settings successfully.", nullptr, MB_OK);

    // Every page reads again: the current one now, the others when next shown.
    for (const Tab& tab : m_tabs)
        if (tab.settings)
            tab.settings->ClearRefresh();
    if (CRefreshingPage* pPage = SettingsPage(m_tabPages.GetCurSel()))
        pPage->StartRefresh();
}

void CQuorvex_UtilityDlg::OnBnClickedSave()
{
    if (m_device.ChangesOff())
        return;
    const bool bDone = kFlashUpdate.send() == 1;
    ReportWindowAction(kFlashUpdate, bDone);
    if (!bDone)
    {
        m_editStatus.SetWindowText(kFlashUpdate.call.Failed().c_str());
        MessageBox(L"Failed to save settings!!!", nullptr, MB_ICONEXCLAMATION);
        return;
    }
    m_editStatus.SetWindowText(kFlashUpdate.call.Succeeded().c_str());
    MessageBox(L"The following settings have been saved :\n\n"
               L"1. Startup/Shutdown voltage\n"
               L"2. Power On/Off Delay Timer\n"
               L"3. WWAN\n"
               L"4. Wake On LAN\n"
               L"5. RTC Wake Up Timer",
               nullptr, MB_OK);
}

void CQuorvex_UtilityDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX)
    {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    }
    else
    {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CQuorvex_UtilityDlg::OnPaint()
{
    if (!IsIconic())
    {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    int cxIcon = ::GetSystemMetrics(SM_CXICON);
    int cyIcon = ::GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    int x = (rect.right - rect.left - cxIcon + 1) / 2;
    int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    ::DrawIcon(dc.m_hDC, x, y, m_hIcon);
}

HCURSOR CQuorvex_UtilityDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CQuorvex_UtilityDlg::OnDestroy()
{
    CDialog::OnDestroy();
    m_screenFit.Release();
    m_device.Close();
}
