/*
 * Runs the I/O page: four general-purpose outputs, five inputs, Wake-on-LAN, the programmable LED
 * and the external 12 V supply. The refreshing base gets all five reads, plus a live poll that is
 * given the class counter with the input and output reads. Each read makes one device query, shows
 * every value it returns and passes the single result code to each field. Start-up fills the lists
 * from the same tables that label the read-back fields, so each selected index is sent to the
 * device as its code. Each set handler hands the outcome, both messages and the matching read to
 * FinishSet.
 */
#include "pages/DialogConfigTab3.h"

#include "device/Quorvex.h"
#include "res/resource.h"

const CRuntimeClass CDialogConfigTab3::classCDialogConfigTab3 = {"CDialogConfigTab3",
                                                                 &CDialog::classCDialog};

// Class-wide and shared by every instance; the live poll gets its address.
int CDialogConfigTab3::s_nLivePollCount = 0;

CDialogConfigTab3::CDialogConfigTab3()
    : CRefreshingPage(
          IDD_DIALOG_CONFIG_TAB3,
          Schedule{100,
                   {AsRead(&CDialogConfigTab3::RefreshGPO), AsRead(&CDialogConfigTab3::RefreshGPI),
                    AsRead(&CDialogConfigTab3::RefreshWakeOnLan),
                    AsRead(&CDialogConfigTab3::RefreshExternal12V),
                    AsRead(&CDialogConfigTab3::RefreshProgramLED)},
                   LivePoll{&s_nLivePollCount, AsRead(&CDialogConfigTab3::RefreshGPI),
                            AsRead(&CDialogConfigTab3::RefreshGPO)}})
{
}

const CRuntimeClass* CDialogConfigTab3::GetRuntimeClass() const
{
    return &classCDialogConfigTab3;
}

const MessageMap* CDialogConfigTab3::GetMessageMap() const
{
    static const MessageMap map{
        CDialog::GetThisMessageMap(),
        {
            MapTimer(&CDialogConfigTab3::OnTimer),
            MapButtonClicked(IDC_BUTTON_SET_GPO, &CDialogConfigTab3::OnBnClickedSetGPO),
            MapButtonClicked(IDC_BUTTON_SET_WAKE_ON_LAN,
                             &CDialogConfigTab3::OnBnClickedSetWakeOnLan),
            MapButtonClicked(IDC_BUTTON_SET_PROGRAM_LED,
                             &CDialogConfigTab3::OnBnClickedSetProgramLED),
            MapButtonClicked(IDC_BUTTON_SET_EXTERNAL_12V,
                             &CDialogConfigTab3::OnBnClickedSetExternal12V),
        }};
    return &map;
}

void CDialogConfigTab3::DoDataExchange(CDataExchange* pDX)
{
    CRefreshingPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_GPO1, m_editGPO1);
    DDX_Control(pDX, IDC_COMBO_GPO1, m_comboGPO1);
    DDX_Control(pDX, IDC_EDIT_GPO2, m_editGPO2);
    DDX_Control(pDX, IDC_EDIT_GPO3, m_editGPO3);
    DDX_Control(pDX, IDC_EDIT_GPO4, m_editGPO4);
    DDX_Control(pDX, IDC_COMBO_GPO2, m_comboGPO2);
    DDX_Control(pDX, IDC_COMBO_GPO3, m_comboGPO3);
    DDX_Control(pDX, IDC_COMBO_GPO4, m_comboGPO4);
    DDX_Control(pDX, IDC_EDIT_GPI1, m_editGPI1);
    DDX_Control(pDX, IDC_EDIT_GPI2, m_editGPI2);
    DDX_Control(pDX, IDC_EDIT_GPI3, m_editGPI3);
    DDX_Control(pDX, IDC_EDIT_GPI4, m_editGPI4);
    DDX_Control(pDX, IDC_EDIT_WAKE_ON_LAN, m_editWakeOnLan);
    DDX_Control(pDX, IDC_COMBO_WAKE_ON_LAN, m_comboWakeOnLan);
    DDX_Control(pDX, IDC_EDIT_PROGRAM_LED, m_editProgramLED);
    DDX_Control(pDX, IDC_COMBO_PROGRAM_LED, m_comboProgramLED);
    DDX_Control(pDX, IDC_EDIT_GPI5, m_editGPI5);
    DDX_Control(pDX, IDC_EDIT_EXTERNAL_12V, m_editExternal12V);
    DDX_Control(pDX, IDC_COMBO_EXTERNAL_12V, m_comboExternal12V);
}

BOOL CDialogConfigTab3::OnInitDialog()
{
    CRefreshingPage::OnInitDialog();
    // The output lists use the level table that also labels the output and input fields, so an
    // item's index is the level code itself.
    FillChoiceList(m_comboGPO1, kLevelTexts, 1);
    FillChoiceList(m_comboGPO2, kLevelTexts, 1);
    FillChoiceList(m_comboGPO3, kLevelTexts, 1);
    FillChoiceList(m_comboGPO4, kLevelTexts, 1);
    FillChoiceList(m_comboWakeOnLan, kEnableTexts, 0);
    FillChoiceList(m_comboExternal12V, kEnableTexts, 1);
    FillChoiceList(m_comboProgramLED, kLEDTexts, 0);
    return TRUE;
}

void CDialogConfigTab3::RefreshGPO()
{
    int gpo1 = 0;
    int gpo2 = 0;
    int gpo3 = 0;
    int gpo4 = 0;
    // One query returns all four outputs, and the same result code goes with each field; each
    // value starts at 0, which is what a field is given if the query does not set it.
    const int result = GetGPOStatus(&gpo1, &gpo2, &gpo3, &gpo4);
    ShowCode(m_editGPO1, result, kLevelTexts, gpo1);
    ShowCode(m_editGPO2, result, kLevelTexts, gpo2);
    ShowCode(m_editGPO3, result, kLevelTexts, gpo3);
    ShowCode(m_editGPO4, result, kLevelTexts, gpo4);
}

void CDialogConfigTab3::RefreshGPI()
{
    int gpi1 = 0;
    int gpi2 = 0;
    int gpi3 = 0;
    int gpi4 = 0;
    int gpi5 = 0;
    // Five inputs come back from one query, one more than the outputs; the inputs have no set
    // handler and are only read.
    const int result = GetGPIStatus(&gpi1, &gpi2, &gpi3, &gpi4, &gpi5);
    ShowCode(m_editGPI1, result, kLevelTexts, gpi1);
    ShowCode(m_editGPI2, result, kLevelTexts, gpi2);
    ShowCode(m_editGPI3, result, kLevelTexts, gpi3);
    ShowCode(m_editGPI4, result, kLevelTexts, gpi4);
    ShowCode(m_editGPI5, result, kLevelTexts, gpi5);
}

void CDialogConfigTab3::RefreshWakeOnLan()
{
    int enable = 0;
    const int result = GetWakeOnLanStatus(&enable);
    ShowCode(m_editWakeOnLan, result, kEnableTexts, enable);
}

void CDialogConfigTab3::RefreshExternal12V()
{
    int enable = 0;
    const int result = GetExternal12VStatus(&enable);
    ShowCode(m_editExternal12V, result, kEnableTexts, enable);
}

void CDialogConfigTab3::RefreshProgramLED()
{
    int on = 0;
    const int result = GetProgramLEDStatus(&on);
    ShowCode(m_editProgramLED, result, kLEDTexts, on);
}

void CDialogConfigTab3::OnBnClickedSetGPO()
{
    // All four outputs go in one call, from the lists as they stand.
    const int gpo1 = m_comboGPO1.GetCurSel();
    const int gpo2 = m_comboGPO2.GetCurSel();
    const int gpo3 = m_comboGPO3.GetCurSel();
    const int gpo4 = m_comboGPO4.GetCurSel();
    // A list the user never changed still sends its current item, so setting one output also
    // rewrites the other three with their list values, and a list with no selection sends -1.
    FinishSet(SetGPOControl(gpo1, gpo2, gpo3, gpo4), L"Set GPO Success.", L"Set GPO Failed!!!",
              AsRead(&CDialogConfigTab3::RefreshGPO));
}

void CDialogConfigTab3::OnBnClickedSetWakeOnLan()
{
    // The Wake-on-LAN list uses the enable table that labels its field, so the index is the enable
    // code.
    const int enable = m_comboWakeOnLan.GetCurSel();
    FinishSet(SetWakeOnLanControl(enable), L"Set Wake On Lan Success.",
              L"Set Wake On Lan Failed!!!", AsRead(&CDialogConfigTab3::RefreshWakeOnLan));
}

void CDialogConfigTab3::OnBnClickedSetProgramLED()
{
    // The LED list and field share the LED table, and the index goes out as the on code.
    const int on = m_comboProgramLED.GetCurSel();
    FinishSet(SetProgramLEDControl(on), L"Set Program LED Control Success.",
              L"Set Program LED Control Failed!!!", AsRead(&CDialogConfigTab3::RefreshProgramLED));
}

void CDialogConfigTab3::OnBnClickedSetExternal12V()
{
    // The same enable-table rule as Wake-on-LAN applies; the 12 V list is read and sent like the
    // others.
    const int enable = m_comboExternal12V.GetCurSel();
    FinishSet(SetExternal12VControl(enable), L"Set External 12V Control Success.",
              L"Set External 12V Control Failed!!!",
              AsRead(&CDialogConfigTab3::RefreshExternal12V));
}
