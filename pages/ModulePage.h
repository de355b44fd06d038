#pragma once

#include "pages/RefreshingPage.h"

// The "Module" page: WWAN and its wake-up, the two WiFi connectors, Bluetooth, GPS and the choice
// of SIM card. Read once by the staged refresh and again for a group after its Set; no live poll.
class CModulePage : public CRefreshingPage
{
public:
    static const CRuntimeClass classCModulePage;

    CModulePage();
    ~CModulePage() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

    CEdit m_editWWAN1;
    CComboBox m_comboWWAN1;
    CEdit m_editWWANWakeup1;
    CComboBox m_comboWWANWakeup1;
    CEdit m_editWiFiCN4;
    CComboBox m_comboWiFiCN4;
    CEdit m_editWiFiCN7;
    CComboBox m_comboWiFiCN7;
    CEdit m_editSIMCard;
    CComboBox m_comboSIMCard;
    CEdit m_editBT;
    CComboBox m_comboBT;
    CEdit m_editGPS;
    CComboBox m_comboGPS;

protected:
    static const std::vector<SetButtonOf<CModulePage>>& SetButtons();
    void DoDataExchange(CDataExchange* pDX) override;

    void OnBnClickedSetWWAN();
    void OnBnClickedSetWiFi();
    void OnBnClickedSetSIMCard();
    void OnBnClickedSetBT();
    void OnBnClickedSetGPS();
};
