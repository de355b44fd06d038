/*
 * Shows the four outputs, five inputs, Wake-on-LAN, the programmable LED and the external 12 V
 * supply. The schedule reads five groups 100 ms apart, then starts a live poll that alternates
 * between inputs and outputs while the page is visible. Each row ties a setting to its field and,
 * where it can be set, to its list and starting item. The inputs have no list, so they are only
 * shown and never sent. The Set buttons, declared once in SetButtons, feed both the message map
 * and the base's button list, and each handler calls Set for its group.
 */
#include "pages/IOPage.h"

#include "res/resource.h"

const CRuntimeClass CIOPage::classCIOPage = {"CIOPage", &CDialog::classCDialog};

// Starts at 0, so the first live-poll tick reads the inputs: count 0 reads kGPI, 1 reads kGPO, 2
// reads kGPI again, one read every 200 ms.
int CIOPage::s_nLivePollCount = 0;

CIOPage::CIOPage()
    : CRefreshingPage(
          IDD_IO_PAGE,
          Schedule{100,
                   {&kGPO, &kGPI, &kWakeOnLan, &kExternal12V, &kProgramLED},
                   LivePoll{&s_nLivePollCount, &kGPI, &kGPO}},
          {
              // All four outputs go in one Set, from the lists as they stand.
              {SettingNamed("gpo1"), &m_editGPO1, &m_comboGPO1, 1},
              {SettingNamed("gpo2"), &m_editGPO2, &m_comboGPO2, 1},
              {SettingNamed("gpo3"), &m_editGPO3, &m_comboGPO3, 1},
              {SettingNamed("gpo4"), &m_editGPO4, &m_comboGPO4, 1},
              {SettingNamed("gpi1"), &m_editGPI1},
              {SettingNamed("gpi2"), &m_editGPI2},
              {SettingNamed("gpi3"), &m_editGPI3},
              {SettingNamed("gpi4"), &m_editGPI4},
              {SettingNamed("gpi5"), &m_editGPI5},
              {SettingNamed("wake_on_lan"), &m_editWakeOnLan, &m_comboWakeOnLan, 0},
              {SettingNamed("program_led"), &m_editProgramLED, &m_comboProgramLED, 0},
              {SettingNamed("external_12v"), &m_editExternal12V, &m_comboExternal12V, 1},
          },
          SetButtons())
{
}

const CRuntimeClass* CIOPage::GetRuntimeClass() const
{
    return &classCIOPage;
}

// The function-local vector is built once, and the constructor and GetMessageMap both receive this
// same vector, so the button list and the map come from one declaration.
const std::vector<CRefreshingPage::SetButtonOf<CIOPage>>& CIOPage::SetButtons()
{
    static const std::vector<SetButtonOf<CIOPage>> buttons = {
        {IDC_BUTTON_SET_GPO, &kGPO, &CIOPage::OnBnClickedSetGPO},
        {IDC_BUTTON_SET_WAKE_ON_LAN, &kWakeOnLan, &CIOPage::OnBnClickedSetWakeOnLan},
        {IDC_BUTTON_SET_PROGRAM_LED, &kProgramLED, &CIOPage::OnBnClickedSetProgramLED},
        {IDC_BUTTON_SET_EXTERNAL_12V, &kExternal12V, &CIOPage::OnBnClickedSetExternal12V},
    };
    return buttons;
}

const MessageMap* CIOPage::GetMessageMap() const
{
    // PageMessageMap chains to CRefreshingPage's map, which holds the timer entry, and adds one
    // click entry for each button above.
    static const MessageMap map = PageMessageMap(SetButtons());
    return &map;
}

void CIOPage::DoDataExchange(CDataExchange* pDX)
{
    // CDialog's OnInitDialog runs this exchange, which binds these controls before the base fills
    // the lists.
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

void CIOPage::OnBnClickedSetGPO()
{
    // All four GPO lists go out in one call, and each list's item index is written to its
    // setting's slot.
    Set(kGPO);
}

void CIOPage::OnBnClickedSetWakeOnLan()
{
    Set(kWakeOnLan);
}

void CIOPage::OnBnClickedSetProgramLED()
{
    Set(kProgramLED);
}

void CIOPage::OnBnClickedSetExternal12V()
{
    Set(kExternal12V);
}
