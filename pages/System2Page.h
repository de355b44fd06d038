#pragma once

#include "pages/RefreshingPage.h"

// "System 2": the power-off and power-on delays, the RTC wake-up and its time of day. Read once by
// the staged refresh and again for a group after its Set; no live poll.
class CSystem2Page : public CRefreshingPage
{
public:
    static const CRuntimeClass classCSystem2Page;

    CSystem2Page();
    ~CSystem2Page() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

    CEdit m_editPowerOffDelay;
    CComboBox m_comboPowerOffDelay;
    CEdit m_editPowerOnDelay;
    CComboBox m_comboPowerOnDelay;
    CEdit m_editDelayOffTime;
    CComboBox m_comboDelayOffTime;
    CEdit m_editDelayOnTime;
    CComboBox m_comboDelayOnTime;
    CEdit m_editRTCWakeUp;
    CComboBox m_comboRTCWakeUp;
    CEdit m_editAlarmHour;
    CComboBox m_comboAlarmHour;
    CEdit m_editAlarmMin;
    CComboBox m_comboAlarmMin;
    CEdit m_editAlarmSec;
    CComboBox m_comboAlarmSec;

protected:
    static const std::vector<SetButtonOf<CSystem2Page>>& SetButtons();
    void DoDataExchange(CDataExchange* pDX) override;

    void OnBnClickedSetDelayTimeOption();
    void OnBnClickedSetRTCControl();
    void OnBnClickedSetWakeUpTimer();
};
