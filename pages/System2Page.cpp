/*
 * Shows and sets the power-off and power-on delays, RTC wake-up and the wake-up alarm time. The
 * schedule reads three groups 50 ms apart and has no live poll. Every row has a list that starts
 * on item 0, so every setting can be sent. Three Set buttons, declared once in SetButtons, each
 * send their group through Set.
 */
#include "pages/System2Page.h"

#include "res/resource.h"

const CRuntimeClass CSystem2Page::classCSystem2Page = {"CSystem2Page", &CDialog::classCDialog};

// Timing: the first read runs on a zero-delay tick after StartRefresh, the second about 50 ms
// after the first ends, and the third 50 ms after that; then nothing is armed.
CSystem2Page::CSystem2Page()
    : CRefreshingPage(
          IDD_SYSTEM2_PAGE, Schedule{50, {&kDelayTime, &kRTCWakeUp, &kWakeUpTime}, {}},
          {
              {SettingNamed("power_off_delay"), &m_editPowerOffDelay, &m_comboPowerOffDelay, 0},
              {SettingNamed("delay_off_time"), &m_editDelayOffTime, &m_comboDelayOffTime, 0},
              {SettingNamed("power_on_delay"), &m_editPowerOnDelay, &m_comboPowerOnDelay, 0},
              {SettingNamed("delay_on_time"), &m_editDelayOnTime, &m_comboDelayOnTime, 0},
              {SettingNamed("rtc_wakeup"), &m_editRTCWakeUp, &m_comboRTCWakeUp, 0},
              {SettingNamed("wakeup_hour"), &m_editAlarmHour, &m_comboAlarmHour, 0},
              {SettingNamed("wakeup_minute"), &m_editAlarmMin, &m_comboAlarmMin, 0},
              {SettingNamed("wakeup_second"), &m_editAlarmSec, &m_comboAlarmSec, 0},
          },
          SetButtons())
{
}

const CRuntimeClass* CSystem2Page::GetRuntimeClass() const
{
    return &classCSystem2Page;
}

const std::vector<CRefreshingPage::SetButtonOf<CSystem2Page>>& CSystem2Page::SetButtons()
{
    // Built once; it feeds both the base's button list, which policies disable, and the message
    // map.
    static const std::vector<SetButtonOf<CSystem2Page>> buttons = {
        {IDC_BUTTON_SET_DELAY_TIME_OPTION, &kDelayTime,
         &CSystem2Page::OnBnClickedSetDelayTimeOption},
        {IDC_BUTTON_SET_RTC_CONTROL, &kRTCWakeUp, &CSystem2Page::OnBnClickedSetRTCControl},
        {IDC_BUTTON_SET_WAKE_UP_TIMER, &kWakeUpTime, &CSystem2Page::OnBnClickedSetWakeUpTimer},
    };
    return buttons;
}

const MessageMap* CSystem2Page::GetMessageMap() const
{
    static const MessageMap map = PageMessageMap(SetButtons());
    return &map;
}

void CSystem2Page::DoDataExchange(CDataExchange* pDX)
{
    // These bindings happen in CDialog's OnInitDialog, before the base fills the eight lists.
    CRefreshingPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_POWER_OFF_DELAY, m_editPowerOffDelay);
    DDX_Control(pDX, IDC_COMBO_POWER_OFF_DELAY, m_comboPowerOffDelay);
    DDX_Control(pDX, IDC_EDIT_POWER_ON_DELAY, m_editPowerOnDelay);
    DDX_Control(pDX, IDC_COMBO_POWER_ON_DELAY, m_comboPowerOnDelay);
    DDX_Control(pDX, IDC_EDIT_DELAY_OFF_TIME, m_editDelayOffTime);
    DDX_Control(pDX, IDC_COMBO_DELAY_OFF_TIME, m_comboDelayOffTime);
    DDX_Control(pDX, IDC_EDIT_DELAY_ON_TIME, m_editDelayOnTime);
    DDX_Control(pDX, IDC_COMBO_DELAY_ON_TIME, m_comboDelayOnTime);
    DDX_Control(pDX, IDC_EDIT_RTC_WAKE_UP, m_editRTCWakeUp);
    DDX_Control(pDX, IDC_COMBO_RTC_WAKE_UP, m_comboRTCWakeUp);
    DDX_Control(pDX, IDC_EDIT_ALARM_HOUR, m_editAlarmHour);
    DDX_Control(pDX, IDC_COMBO_ALARM_HOUR, m_comboAlarmHour);
    DDX_Control(pDX, IDC_EDIT_ALARM_MIN, m_editAlarmMin);
    DDX_Control(pDX, IDC_COMBO_ALARM_MIN, m_comboAlarmMin);
    DDX_Control(pDX, IDC_EDIT_ALARM_SEC, m_editAlarmSec);
    DDX_Control(pDX, IDC_COMBO_ALARM_SEC, m_comboAlarmSec);
}

void CSystem2Page::OnBnClickedSetDelayTimeOption()
{
    // Sends every kDelayTime row from its list; if the send fails, the fields keep their old text.
    Set(kDelayTime);
}

void CSystem2Page::OnBnClickedSetRTCControl()
{
    // A policy that fixes every RTC wake-up row disables this button.
    Set(kRTCWakeUp);
}

// The device clock is set to the PC's time of day first (device/Settings.cpp).
void CSystem2Page::OnBnClickedSetWakeUpTimer()
{
    Set(kWakeUpTime);
}
