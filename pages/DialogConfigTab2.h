#pragma once

#include "pages/RefreshingPage.h"

class CDialogConfigTab2 : public CRefreshingPage
{
public:
    static const CRuntimeClass classCDialogConfigTab2;

    CDialogConfigTab2();
    ~CDialogConfigTab2() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
