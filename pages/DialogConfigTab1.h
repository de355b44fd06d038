/*
 * Declares the first configuration page as a refreshing page with its own runtime class record,
 * message map, data exchange and dialog start-up.
 */
#pragma once

#include "pages/RefreshingPage.h"

class CDialogConfigTab1 : public CRefreshingPage
{
public:
    static const CRuntimeClass classCDialogConfigTab1;

    CDialogConfigTab1();
    ~CDialogConfigTab1() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
