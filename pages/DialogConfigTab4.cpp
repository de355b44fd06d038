/*
 * Shows and sets the WWAN, SIM card, WiFi, Bluetooth and GPS options on one tab. A staged refresh
 * runs the five Refresh methods in order, 100 ms apart, with no live poll. Each Refresh method
 * makes one status call and shows every value it got through ShowCode, together with that call's
 * result. Each Set handler reads the chosen item index from its lists and passes it to the
 * device's set call. It then hands that call's result to FinishSet, with a success text, a failure
 * text and the Refresh method for the same group.
 */
#include "pages/DialogConfigTab4.h"

#include "device/Quorvex.h"
#include "res/resource.h"

// Names the class and links it to CDialog as its base for runtime type queries.
const CRuntimeClass CDialogConfigTab4::classCDialogConfigTab4 = {"CDialogConfigTab4",
                                                                 &CDialog::classCDialog};

// The empty braces leave the schedule's live poll unset, so once the fifth read is done no timer
// is armed again.
CDialogConfigTab4::CDialogConfigTab4()
    : CRefreshingPage(IDD_DIALOG_CONFIG_TAB4, Schedule{100,
                                                       {AsRead(&CDialogConfigTab4::RefreshWWAN),
                                                        AsRead(&CDialogConfigTab4::RefreshSIMCard),
                                                        AsRead(&CDialogConfigTab4::RefreshWiFi),
                                                        AsRead(&CDialogConfigTab4::RefreshBT),
                                                        AsRead(&CDialogConfigTab4::RefreshGPS)},
                                                       {}})
{
}

const CRuntimeClass* CDialogConfigTab4::GetRuntimeClass() const
{
    return &classCDialogConfigTab4;
}

const MessageMap* CDialogConfigTab4::GetMessageMap() const
{
    // Built once on the first call and chained to CDialog's map; the timer entry routes ticks to
    // the staged refresh.
    static const MessageMap map{
        CDialog::GetThisMessageMap(),
        {
            MapTimer(&CDialogConfigTab4::OnTimer),
            MapButtonClicked(IDC_BUTTON_SET_WWAN, &CDialogConfigTab4::OnBnClickedSetWWAN),
            MapButtonClicked(IDC_BUTTON_SET_WIFI, &CDialogConfigTab4::OnBnClickedSetWiFi),
            MapButtonClicked(IDC_BUTTON_SET_SIM_CARD, &CDialogConfigTab4::OnBnClickedSetSIMCard),
            MapButtonClicked(IDC_BUTTON_SET_BT, &CDialogConfigTab4::OnBnClickedSetBT),
            MapButtonClicked(IDC_BUTTON_SET_GPS, &CDialogConfigTab4::OnBnClickedSetGPS),
        }};
    return &map;
}

void CDialogConfigTab4::DoDataExchange(CDataExchange* pDX)
{
    // The base binds its own controls first; each DDX_Control below ties a dialog item to the
    // member named, so the members work only after the first exchange.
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

BOOL CDialogConfigTab4::OnInitDialog()
{
    // The base runs first, so the controls are bound before the lists are filled. The third
    // argument is the item selected at start: item 1 for most lists, item 0 for WWAN wake-up and
    // the SIM card.
    CRefreshingPage::OnInitDialog();
    FillChoiceList(m_comboWWAN1, kEnableTexts, 1);
    FillChoiceList(m_comboWWANWakeup1, kEnableTexts, 0);
    FillChoiceList(m_comboSIMCard, kSIMCardTexts, 0);
    FillChoiceList(m_comboWiFiCN4, kEnableTexts, 1);
    FillChoiceList(m_comboWiFiCN7, kEnableTexts, 1);
    FillChoiceList(m_comboBT, kEnableTexts, 1);
    FillChoiceList(m_comboGPS, kEnableTexts, 1);
    return TRUE;
}

void CDialogConfigTab4::RefreshWWAN()
{
    int wwan = 0;
    int wakeup = 0;
    // One call fills both values, and its single result decides how both fields are shown.
    const int result = GetWWANStatus(&wwan, &wakeup);
    ShowCode(m_editWWAN1, result, kEnableTexts, wwan);
    ShowCode(m_editWWANWakeup1, result, kEnableTexts, wakeup);
}

void CDialogConfigTab4::RefreshSIMCard()
{
    int sim = 0;
    const int result = GetSIMCardStatus(&sim);
    ShowCode(m_editSIMCard, result, kSIMCardTexts, sim);
}

void CDialogConfigTab4::RefreshWiFi()
{
    int cn4 = 0;
    int cn7 = 0;
    // The library fills two more values that this page has no field for.
    int third = 0;
    int fourth = 0;
    // The same result drives both WiFi fields; third and fourth are read and then dropped.
    const int result = GetWiFiStatus(&cn4, &cn7, &third, &fourth);
    ShowCode(m_editWiFiCN4, result, kEnableTexts, cn4);
    ShowCode(m_editWiFiCN7, result, kEnableTexts, cn7);
}

void CDialogConfigTab4::RefreshBT()
{
    int enable = 0;
    const int result = GetBTStatus(&enable);
    ShowCode(m_editBT, result, kEnableTexts, enable);
}

void CDialogConfigTab4::RefreshGPS()
{
    int enable = 0;
    const int result = GetGPSStatus(&enable);
    ShowCode(m_editGPS, result, kEnableTexts, enable);
}

void CDialogConfigTab4::OnBnClickedSetWWAN()
{
    // GetCurSel returns the selected item's index, or CB_ERR (-1) when nothing is selected; the
    // index goes to the device unchanged as the code.
    const int wwan = m_comboWWAN1.GetCurSel();
    const int wakeup = m_comboWWANWakeup1.GetCurSel();
    // The group's Refresh method is passed along with the result, so the fields can show what the
    // device holds after the call.
    FinishSet(SetWWANControl(wwan, wakeup), L"Set WWAN Control Success.",
              L"Set WWAN Control Failed!!!", AsRead(&CDialogConfigTab4::RefreshWWAN));
}

void CDialogConfigTab4::OnBnClickedSetWiFi()
{
    const int cn4 = m_comboWiFiCN4.GetCurSel();
    const int cn7 = m_comboWiFiCN7.GetCurSel();
    // The page offers no choice for the last two values and always sends 1.
    FinishSet(SetWiFiControl(cn4, cn7, 1, 1), L"Set WiFi Control Success.",
              L"Set WiFi Control Failed!!!", AsRead(&CDialogConfigTab4::RefreshWiFi));
}

void CDialogConfigTab4::OnBnClickedSetSIMCard()
{
    const int sim = m_comboSIMCard.GetCurSel();
    FinishSet(SetSIMCardSelect(sim), L"Set SIM Card Select Success.",
              L"Set SIM Card Select Failed!!!", AsRead(&CDialogConfigTab4::RefreshSIMCard));
}

void CDialogConfigTab4::OnBnClickedSetBT()
{
    const int enable = m_comboBT.GetCurSel();
    FinishSet(SetBTControl(enable), L"Set BT Control Success.", L"Set BT Control Failed!!!",
              AsRead(&CDialogConfigTab4::RefreshBT));
}

void CDialogConfigTab4::OnBnClickedSetGPS()
{
    const int enable = m_comboGPS.GetCurSel();
    FinishSet(SetGPSControl(enable), L"Set GPS Control Success.", L"Set GPS Control Failed!!!",
              AsRead(&CDialogConfigTab4::RefreshGPS));
}
