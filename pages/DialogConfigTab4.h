/*
 * Declares the configuration tab: a CRefreshingPage with its runtime class, message map, control
 * exchange and initial list filling.
 */
#pragma once

#include "pages/RefreshingPage.h"

class CDialogConfigTab4 : public CRefreshingPage
{
public:
    static const CRuntimeClass classCDialogConfigTab4;

    CDialogConfigTab4();
    ~CDialogConfigTab4() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
