/*
 * Runs the first configuration page. On start-up it fills the voltage-level list and shows the
 * BIOS version once. The refreshing base is handed five device reads plus a live poll of ignition
 * and supply voltage. Each read calls one device query and passes the query's result code, with
 * the value's text or table code, to a shared display helper. The set button sends the list's
 * selected index as the option and hands the outcome, both messages and the matching read to
 * FinishSet. The get button re-reads only the power type.
 */
#include "pages/DialogConfigTab1.h"

#include <cstring>

#include "device/Quorvex.h"
#include "res/resource.h"

const CRuntimeClass CDialogConfigTab1::classCDialogConfigTab1 = {"CDialogConfigTab1",
                                                                 &CDialog::classCDialog};

// One counter for the whole class, shared by every instance; its address goes to the live poll.
int CDialogConfigTab1::s_nLivePollCount = 0;

// The live poll gets the class counter and only the ignition and supply-voltage reads; version,
// power type and option appear here only in the five-read list.
CDialogConfigTab1::CDialogConfigTab1()
    : CRefreshingPage(
          IDD_DIALOG_CONFIG_TAB1,
          Schedule{100,
                   {
                       AsRead(&CDialogConfigTab1::RefreshMCUVersion),
                       AsRead(&CDialogConfigTab1::RefreshIgnition),
                       AsRead(&CDialogConfigTab1::RefreshSupplyVoltage),
                       AsRead(&CDialogConfigTab1::RefreshPowerType),
                       AsRead(&CDialogConfigTab1::RefreshStartupShutdownOption),
                   },
                   LivePoll{&s_nLivePollCount, AsRead(&CDialogConfigTab1::RefreshIgnition),
                            AsRead(&CDialogConfigTab1::RefreshSupplyVoltage)}})
{
}

const CRuntimeClass* CDialogConfigTab1::GetRuntimeClass() const
{
    return &classCDialogConfigTab1;
}

const MessageMap* CDialogConfigTab1::GetMessageMap() const
{
    static const MessageMap map{
        CDialog::GetThisMessageMap(),
        {
            MapTimer(&CDialogConfigTab1::OnTimer),
            MapButtonClicked(IDC_BUTTON_GET, &CDialogConfigTab1::OnBnClickedGet),
            MapButtonClicked(IDC_BUTTON_SET_STARTUP_SHUTDOWN_OPTION,
                             &CDialogConfigTab1::OnBnClickedSetStartupShutdownOption),
        }};
    return &map;
}

void CDialogConfigTab1::DoDataExchange(CDataExchange* pDX)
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

BOOL CDialogConfigTab1::OnInitDialog()
{
    CRefreshingPage::OnInitDialog();

    FillChoiceList(m_comboVoltageLevel, kVoltageLevelTexts, 0);

    // Asked once per run, before the connection opens; nothing reads it again.
    char buffer[32] = {};
    if (Get_BIOS_Version(buffer, sizeof buffer))
    {
        // The library need not terminate the text: take at most 31 bytes, never past the buffer.
        const int length = static_cast<int>(strnlen(buffer, sizeof buffer - 1));
        // A full buffer with no terminator gives length 31, and at most 31 wide characters are
        // written, so the zeroed last of the 32 slots always ends the text.
        wchar_t text[sizeof buffer] = {};
        ::MultiByteToWideChar(CP_ACP, 0, buffer, length, text, static_cast<int>(sizeof buffer - 1));
        m_editBIOSVersion.SetWindowText(text);
    }
    else
    {
        m_editBIOSVersion.SetWindowText(L"unknown");
    }
    return TRUE;
}

void CDialogConfigTab1::RefreshMCUVersion()
{
    int revision = 0;
    const int result = GetMCUVersion(&revision);
    // The text is built from revision even when the query fails, where revision stays 0; the
    // temporary string lives only until ShowValue returns, so the pointer must not be kept.
    ShowValue(m_editMCUVersion, result, MCUVersionText(revision).c_str());
}

void CDialogConfigTab1::RefreshIgnition()
{
    int on = 0;
    const int result = GetIgnitionStatus(&on);
    ShowCode(m_editIgnition, result, kIgnitionTexts, on);
}

void CDialogConfigTab1::RefreshSupplyVoltage()
{
    int millivolts = 0;
    const int result = GetSupplyVoltage(&millivolts);
    ShowValue(m_editInputVoltage, result, SupplyVoltageText(millivolts).c_str());
}

void CDialogConfigTab1::RefreshPowerType()
{
    int type = 0;
    const int result = GetPowerType(&type);
    ShowCode(m_editPowerType, result, kPowerTypeTexts, type);
}

void CDialogConfigTab1::RefreshStartupShutdownOption()
{
    int option = 0;
    const int result = GetStartupShutdownOption(&option);
    ShowCode(m_editVoltageLevel, result, kVoltageLevelTexts, option);
}

void CDialogConfigTab1::OnBnClickedGet()
{
    RefreshPowerType();
}

void CDialogConfigTab1::OnBnClickedSetStartupShutdownOption()
{
    const int option = m_comboVoltageLevel.GetCurSel();
    FinishSet(SetStartupShutdownOption(option), L"Set Startup Shutdown Option Success.",
              L"Set Startup Shutdown Option Failed!!!",
              AsRead(&CDialogConfigTab1::RefreshStartupShutdownOption));
}
