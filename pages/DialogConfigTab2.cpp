/*
 * Runs the second configuration page, covering the power-off and power-on delay, the RTC wake-up
 * switch and the wake-up time. Its refreshing base gets three reads and no live poll. Each read
 * makes one device query, shows every value it returns and passes the same result code to each
 * field. Start-up fills the enable and delay lists from tables and fills the hour, minute and
 * second lists with plain numbers. The set buttons send selected list indexes as device values and
 * hand the outcome, both messages and the matching read to FinishSet; the wake-up button first
 * sets the device clock to the PC's time.
 */
#include "pages/DialogConfigTab2.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "app/ShowStatus.h"
#include "device/Quorvex.h"
#include "res/resource.h"

namespace
{
// Items "0", "1", ... up to nCount - 1, so that each item's index is its own number.
void FillNumberList(CComboBox& list, int nCount)
{
    // Every string is built before any pointer is taken, because emplace_back may reallocate and
    // move the strings, which would leave earlier c_str pointers dangling.
    std::vector<std::wstring> numbers;
    for (int i = 0; i < nCount; ++i)
    {
        // Sixteen wide characters hold any int in decimal, sign and terminator included.
        wchar_t text[16];
        swprintf(text, std::size(text), L"%d", i);
        numbers.emplace_back(text);
    }
    // The pointers borrow from numbers, which outlives the FillChoiceList call; for nCount 24 the
    // list holds 0 to 23, so selecting index 23 means hour 23.
    std::vector<LPCWSTR> items(numbers.size());
    std::transform(numbers.begin(), numbers.end(), items.begin(),
                   [](const std::wstring& number) { return number.c_str(); });
    FillChoiceList(list, items, 0);
}

void ShowNumber(CEdit& field, int result, int value)
{
    wchar_t text[16];
    // The value is formatted even when the query failed, in which case it is still the caller's
    // starting 0.
    swprintf(text, std::size(text), L"%d", value);
    ShowValue(field, result, text);
}
} // namespace

const CRuntimeClass CDialogConfigTab2::classCDialogConfigTab2 = {"CDialogConfigTab2",
                                                                 &CDialog::classCDialog};

CDialogConfigTab2::CDialogConfigTab2()
    : CRefreshingPage(IDD_DIALOG_CONFIG_TAB2,
                      Schedule{50,
                               {
                                   AsRead(&CDialogConfigTab2::RefreshDelayTimeOption),
                                   AsRead(&CDialogConfigTab2::RefreshRTCStatus),
                                   AsRead(&CDialogConfigTab2::RefreshAlarmTimer),
                               },
                               {}})
{
}

const CRuntimeClass* CDialogConfigTab2::GetRuntimeClass() const
{
    return &classCDialogConfigTab2;
}

const MessageMap* CDialogConfigTab2::GetMessageMap() const
{
    static const MessageMap map{
        CDialog::GetThisMessageMap(),
        {
            MapTimer(&CDialogConfigTab2::OnTimer),
            MapButtonClicked(IDC_BUTTON_SET_DELAY_TIME_OPTION,
                             &CDialogConfigTab2::OnBnClickedSetDelayTimeOption),
            MapButtonClicked(IDC_BUTTON_SET_RTC_CONTROL,
                             &CDialogConfigTab2::OnBnClickedSetRTCControl),
            MapButtonClicked(IDC_BUTTON_SET_WAKE_UP_TIMER,
                             &CDialogConfigTab2::OnBnClickedSetWakeUpTimer),
        }};
    return &map;
}

void CDialogConfigTab2::DoDataExchange(CDataExchange* pDX)
{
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

BOOL CDialogConfigTab2::OnInitDialog()
{
    CRefreshingPage::OnInitDialog();

    FillChoiceList(m_comboPowerOffDelay, kEnableTexts, 0);
    FillChoiceList(m_comboDelayOffTime, kDelayOffTimeItems, 0);
    FillChoiceList(m_comboPowerOnDelay, kEnableTexts, 0);
    FillChoiceList(m_comboDelayOnTime, kDelayOnTimeItems, 0);
    FillChoiceList(m_comboRTCWakeUp, kEnableTexts, 0);
    // Lists of 24, 60 and 60 items make each selected index equal to the hour, minute or second it
    // names, and the wake-up handler sends that index unchanged.
    FillNumberList(m_comboAlarmHour, 24);
    FillNumberList(m_comboAlarmMin, 60);
    FillNumberList(m_comboAlarmSec, 60);
    return TRUE;
}

void CDialogConfigTab2::RefreshDelayTimeOption()
{
    int offTime = 0;
    int onTime = 0;
    int offEnable = 0;
    int onEnable = 0;
    // One query fills all four values, and its single result code goes with each of the four
    // fields.
    const int result = GetDelayTimeOption(&offTime, &onTime, &offEnable, &onEnable);
    ShowCode(m_editDelayOffTime, result, kDelayOffTimeTexts, offTime);
    ShowCode(m_editDelayOnTime, result, kDelayOnTimeTexts, onTime);
    ShowCode(m_editPowerOffDelay, result, kEnableTexts, offEnable);
    ShowCode(m_editPowerOnDelay, result, kEnableTexts, onEnable);
}

void CDialogConfigTab2::RefreshRTCStatus()
{
    int enable = 0;
    const int result = GetRTCStatus(&enable);
    ShowCode(m_editRTCWakeUp, result, kEnableTexts, enable);
}

void CDialogConfigTab2::RefreshAlarmTimer()
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    const int result = GetAlarmTimer(&hour, &minute, &second);
    ShowNumber(m_editAlarmHour, result, hour);
    ShowNumber(m_editAlarmMin, result, minute);
    ShowNumber(m_editAlarmSec, result, second);
}

void CDialogConfigTab2::OnBnClickedSetDelayTimeOption()
{
    // The device takes the four in another order than it reports them.
    const int offTime = m_comboDelayOffTime.GetCurSel();
    const int offEnable = m_comboPowerOffDelay.GetCurSel();
    const int onTime = m_comboDelayOnTime.GetCurSel();
    const int onEnable = m_comboPowerOnDelay.GetCurSel();
    FinishSet(SetDelayTimeOption(offTime, offEnable, onTime, onEnable),
              L"Set Delay Time Option Success.", L"Set Delay Time Option Failed!!!",
              AsRead(&CDialogConfigTab2::RefreshDelayTimeOption));
}

void CDialogConfigTab2::OnBnClickedSetRTCControl()
{
    // The selected index is the enable code, since the same enable table fills the list and labels
    // the read-back field.
    const int enable = m_comboRTCWakeUp.GetCurSel();
    FinishSet(SetRTCControl(enable), L"Set RTC Control Success.", L"Set RTC Control Failed!!!",
              AsRead(&CDialogConfigTab2::RefreshRTCStatus));
}

void CDialogConfigTab2::OnBnClickedSetWakeUpTimer()
{
    // The device's clock must tell the PC's time of day before a wake-up time means anything.
    SYSTEMTIME now = {};
    // Example: at 14:05:30 PC local time the device clock is set to 14, 5, 30, and only after that
    // is the alarm set to the chosen time.
    AfxGetLocalTime(&now);
    // Any result other than 1 counts as failure; the handler stops there, so the alarm time is
    // neither sent nor re-read.
    if (SetRTCTimer(now.wHour, now.wMinute, now.wSecond) != 1)
    {
        ShowStatus(L"Set RTC Timer Failed!!!");
        return;
    }
    // A list with no selection gives -1, which is sent as is.
    const int hour = m_comboAlarmHour.GetCurSel();
    const int minute = m_comboAlarmMin.GetCurSel();
    const int second = m_comboAlarmSec.GetCurSel();
    FinishSet(SetAlarmTimer(hour, minute, second), L"Set Alarm Timer Success.",
              L"Set Alarm Timer Failed!!!", AsRead(&CDialogConfigTab2::RefreshAlarmTimer));
}
