/*
 * Declares a refreshing page in which each device setting pairs a read-only display field with a
 * choice list. Three public read methods fill the fields, and three protected button handlers send
 * the lists' choices.
 */
#pragma once

#include "pages/RefreshingPage.h"

// "System 2": the power-on/off delay timer, and the RTC wake-up with its wake-up time.
class CDialogConfigTab2 : public CRefreshingPage
{
public:
    static const CRuntimeClass classCDialogConfigTab2;

    CDialogConfigTab2();
    ~CDialogConfigTab2() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

    // Each display field and its list come in pairs, bound by control ID.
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

    // Each read is one device query; the delay read fills four fields and the alarm read fills
    // three.
    void RefreshDelayTimeOption();
    void RefreshRTCStatus();
    void RefreshAlarmTimer();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnBnClickedSetDelayTimeOption();
    void OnBnClickedSetRTCControl();
    void OnBnClickedSetWakeUpTimer();
};
