#pragma once

#include "pages/RefreshingPage.h"

// "System 1": BIOS and MCU versions, ignition and input voltage (live), the power type, and the
// startup/shutdown voltage level of the low-battery protection.
class CSystem1Page : public CRefreshingPage
{
public:
    static const CRuntimeClass classCSystem1Page;
    // Program-wide and never reset: its parity picks ignition or input voltage at each live-poll
    // tick, so the alternation carries on across hiding, showing and "Load Default".
    static int s_nLivePollCount;

    CSystem1Page();
    ~CSystem1Page() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

    CEdit m_editBIOSVersion;
    CEdit m_editMCUVersion;
    CEdit m_editIgnition;
    CEdit m_editInputVoltage;
    CEdit m_editPowerType;
    CEdit m_editVoltageLevel;
    CComboBox m_comboVoltageLevel;

protected:
    static const std::vector<SetButtonOf<CSystem1Page>>& SetButtons();
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnBnClickedGet();
    void OnBnClickedSetStartupShutdownOption();
};
