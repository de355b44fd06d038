#pragma once

#include "pages/RefreshingPage.h"

// The "I/O" page: the four general-purpose outputs, the five inputs, Wake-on-LAN, the programmable
// LED and the external 12 V supply. Outputs and inputs stay live while the page is shown.
class CIOPage : public CRefreshingPage
{
public:
    static const CRuntimeClass classCIOPage;
    // Even: the live poll reads the inputs next; odd: the outputs. Never reset.
    static int s_nLivePollCount;

    CIOPage();
    ~CIOPage() override = default;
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
    CEdit m_editWakeOnLan;
    CComboBox m_comboWakeOnLan;
    CEdit m_editProgramLED;
    CComboBox m_comboProgramLED;
    CEdit m_editGPI5;
    CEdit m_editExternal12V;
    CComboBox m_comboExternal12V;

protected:
    static const std::vector<SetButtonOf<CIOPage>>& SetButtons();
    void DoDataExchange(CDataExchange* pDX) override;

    void OnBnClickedSetGPO();
    void OnBnClickedSetWakeOnLan();
    void OnBnClickedSetProgramLED();
    void OnBnClickedSetExternal12V();
};
