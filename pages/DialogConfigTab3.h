#pragma once

#include "pages/RefreshingPage.h"

class CDialogConfigTab3 : public CRefreshingPage
{
public:
    static const CRuntimeClass classCDialogConfigTab3;

    CDialogConfigTab3();
    ~CDialogConfigTab3() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
