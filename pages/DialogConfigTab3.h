#pragma once

#include "pages/RefreshingPage.h"

// The "I/O" page: the four general-purpose outputs, the five inputs, Wake-on-LAN, the programmable
// LED and the external 12 V supply. Outputs and inputs stay live while the page is shown.
class CDialogConfigTab3 : public CRefreshingPage
{
public:
    static const CRuntimeClass classCDialogConfigTab3;

    CDialogConfigTab3();
    ~CDialogConfigTab3() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

    CEdit m_editGPO1;
    CComboBox m_comboGPO1;
    CEdit m_editGPO2;
    CEdit m_editGPO3;
    CEdit m_editGPO4;
    CComboBox m_comboGPO2;
    CComboBox m_comboGPO3;
    CComboBox m_comboGPO4;
    CEdit m_editGPI1;
    CEdit m_editGPI2;
    CEdit m_editGPI3;
    CEdit m_editGPI4;
    CEdit m_editGPI5;
    CEdit m_editWakeOnLan;
    CComboBox m_comboWakeOnLan;
    CEdit m_editExternal12V;
    CComboBox m_comboExternal12V;
    CEdit m_editProgramLED;
    CComboBox m_comboProgramLED;

    // Even: the live poll reads the inputs next; odd: the outputs. Never reset.
    static int s_nLivePollCount;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void RefreshGPO();
    void RefreshGPI();
    void RefreshWakeOnLan();
    void RefreshExternal12V();
    void RefreshProgramLED();

    void OnBnClickedSetGPO();
    void OnBnClickedSetWakeOnLan();
    void OnBnClickedSetProgramLED();
    void OnBnClickedSetExternal12V();
};
