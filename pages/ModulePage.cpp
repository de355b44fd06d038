/*
 * Shows and sets WWAN with its wake-up, the two WiFi connectors, the SIM card choice, Bluetooth
 * and GPS. The schedule reads five groups 100 ms apart and then stops, with no live poll. Every
 * row has a list, so every setting can be sent; WWAN wake-up and SIM card start on item 0 and the
 * rest on item 1. Each Set button sends its group's lists through Set, which reads the group again
 * only on success.
 */
#include "pages/ModulePage.h"

#include "res/resource.h"

const CRuntimeClass CModulePage::classCModulePage = {"CModulePage", &CDialog::classCDialog};

// The empty braces leave the live poll unset, so after the fifth staged read no timer is armed.
CModulePage::CModulePage()
    : CRefreshingPage(IDD_MODULE_PAGE,
                      Schedule{100, {&kWWAN, &kSIMCard, &kWiFi, &kBluetooth, &kGPS}, {}},
                      {
                          {SettingNamed("wwan"), &m_editWWAN1, &m_comboWWAN1, 1},
                          {SettingNamed("wwan_wakeup"), &m_editWWANWakeup1, &m_comboWWANWakeup1, 0},
                          {SettingNamed("wifi_cn4"), &m_editWiFiCN4, &m_comboWiFiCN4, 1},
                          {SettingNamed("wifi_cn7"), &m_editWiFiCN7, &m_comboWiFiCN7, 1},
                          {SettingNamed("sim_card"), &m_editSIMCard, &m_comboSIMCard, 0},
                          {SettingNamed("bluetooth"), &m_editBT, &m_comboBT, 1},
                          {SettingNamed("gps"), &m_editGPS, &m_comboGPS, 1},
                      },
                      SetButtons())
{
}

const CRuntimeClass* CModulePage::GetRuntimeClass() const
{
    return &classCModulePage;
}

const std::vector<CRefreshingPage::SetButtonOf<CModulePage>>& CModulePage::SetButtons()
{
    // Built once. The base copies each id and group for the policies, and PageMessageMap turns
    // each entry into a click handler.
    static const std::vector<SetButtonOf<CModulePage>> buttons = {
        {IDC_BUTTON_SET_WWAN, &kWWAN, &CModulePage::OnBnClickedSetWWAN},
        {IDC_BUTTON_SET_WIFI, &kWiFi, &CModulePage::OnBnClickedSetWiFi},
        {IDC_BUTTON_SET_SIM_CARD, &kSIMCard, &CModulePage::OnBnClickedSetSIMCard},
        {IDC_BUTTON_SET_BT, &kBluetooth, &CModulePage::OnBnClickedSetBT},
        {IDC_BUTTON_SET_GPS, &kGPS, &CModulePage::OnBnClickedSetGPS},
    };
    return buttons;
}

const MessageMap* CModulePage::GetMessageMap() const
{
    static const MessageMap map = PageMessageMap(SetButtons());
    return &map;
}

void CModulePage::DoDataExchange(CDataExchange* pDX)
{
    // CDialog's exchange binds these controls before the base fills the lists in OnInitDialog.
    CRefreshingPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_WWAN1, m_editWWAN1);
    DDX_Control(pDX, IDC_COMBO_WWAN1, m_comboWWAN1);
    DDX_Control(pDX, IDC_EDIT_WWAN_WAKEUP1, m_editWWANWakeup1);
    DDX_Control(pDX, IDC_COMBO_WWAN_WAKEUP1, m_comboWWANWakeup1);
    DDX_Control(pDX, IDC_EDIT_WIFI_CN4, m_editWiFiCN4);
    DDX_Control(pDX, IDC_COMBO_WIFI_CN4, m_comboWiFiCN4);
    DDX_Control(pDX, IDC_EDIT_WIFI_CN7, m_editWiFiCN7);
    DDX_Control(pDX, IDC_COMBO_WIFI_CN7, m_comboWiFiCN7);
    DDX_Control(pDX, IDC_EDIT_SIM_CARD, m_editSIMCard);
    DDX_Control(pDX, IDC_COMBO_SIM_CARD, m_comboSIMCard);
    DDX_Control(pDX, IDC_EDIT_BT, m_editBT);
    DDX_Control(pDX, IDC_COMBO_BT, m_comboBT);
    DDX_Control(pDX, IDC_EDIT_GPS, m_editGPS);
    DDX_Control(pDX, IDC_COMBO_GPS, m_comboGPS);
}

void CModulePage::OnBnClickedSetWWAN()
{
    // Sends every row of kWWAN that has a list, using the items selected now.
    Set(kWWAN);
}

// The page has no field for the device's two other WiFi values; they go as 1 and 1.
void CModulePage::OnBnClickedSetWiFi()
{
    Set(kWiFi);
}

void CModulePage::OnBnClickedSetSIMCard()
{
    Set(kSIMCard);
}

void CModulePage::OnBnClickedSetBT()
{
    // When a policy has turned changes off, Set only reports that and sends nothing.
    Set(kBluetooth);
}

void CModulePage::OnBnClickedSetGPS()
{
    Set(kGPS);
}
