/*
 * Shows the BIOS and MCU versions, ignition, input voltage and power type, and sets the
 * startup/shutdown voltage level. The schedule reads five groups 100 ms apart, then live-polls
 * ignition and supply voltage by turns. Only the voltage level row has a list, so it alone can be
 * sent. The BIOS version is not a row and is written once at start. A Get button reads the power
 * type again, on its own.
 */
#include "pages/System1Page.h"

#include "res/resource.h"

const CRuntimeClass CSystem1Page::classCSystem1Page = {"CSystem1Page", &CDialog::classCDialog};

// At 0 the first live-poll tick reads ignition and the next reads supply voltage.
int CSystem1Page::s_nLivePollCount = 0;

CSystem1Page::CSystem1Page()
    : CRefreshingPage(
          IDD_SYSTEM1_PAGE,
          Schedule{100,
                   {&kMCUVersion, &kIgnition, &kSupplyVoltage, &kPowerType, &kStartupShutdown},
                   LivePoll{&s_nLivePollCount, &kIgnition, &kSupplyVoltage}},
          {
              {SettingNamed("mcu_version"), &m_editMCUVersion},
              {SettingNamed("ignition"), &m_editIgnition},
              {SettingNamed("input_voltage"), &m_editInputVoltage},
              {SettingNamed("power_type"), &m_editPowerType},
              {SettingNamed("voltage_level"), &m_editVoltageLevel, &m_comboVoltageLevel, 0},
          },
          SetButtons())
{
}

const CRuntimeClass* CSystem1Page::GetRuntimeClass() const
{
    return &classCSystem1Page;
}

const std::vector<CRefreshingPage::SetButtonOf<CSystem1Page>>& CSystem1Page::SetButtons()
{
    static const std::vector<SetButtonOf<CSystem1Page>> buttons = {
        {IDC_BUTTON_SET_STARTUP_SHUTDOWN_OPTION, &kStartupShutdown,
         &CSystem1Page::OnBnClickedSetStartupShutdownOption},
    };
    return buttons;
}

const MessageMap* CSystem1Page::GetMessageMap() const
{
    // The Get entry is placed first and the Set button's entry is appended after it.
    static const MessageMap map = PageMessageMap(
        SetButtons(), {MapButtonClicked(IDC_BUTTON_GET, &CSystem1Page::OnBnClickedGet)});
    return &map;
}

void CSystem1Page::DoDataExchange(CDataExchange* pDX)
{
    CRefreshingPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_BIOS_VERSION, m_editBIOSVersion);
    DDX_Control(pDX, IDC_EDIT_MCU_VERSION, m_editMCUVersion);
    DDX_Control(pDX, IDC_EDIT_IGNITION, m_editIgnition);
    DDX_Control(pDX, IDC_EDIT_INPUT_VOLTAGE, m_editInputVoltage);
    DDX_Control(pDX, IDC_EDIT_POWER_TYPE, m_editPowerType);
    DDX_Control(pDX, IDC_EDIT_VOLTAGE_LEVEL, m_editVoltageLevel);
    DDX_Control(pDX, IDC_COMBO_VOLTAGE_LEVEL, m_comboVoltageLevel);
}

BOOL CSystem1Page::OnInitDialog()
{
    CRefreshingPage::OnInitDialog();
    // Asked once per run, before the connection opens; nothing reads it again.
    const std::optional<std::wstring> bios = ReadBiosVersion();
    // When no version could be read, the field shows "unknown".
    SetFieldText(m_editBIOSVersion, bios ? bios->c_str() : L"unknown");
    return TRUE;
}

void CSystem1Page::OnBnClickedGet()
{
    // If this read fails, the power type field shows "?".
    Refresh(kPowerType);
}

void CSystem1Page::OnBnClickedSetStartupShutdownOption()
{
    Set(kStartupShutdown);
}
