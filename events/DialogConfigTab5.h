/*
 * Declares a dialog page that carries its own runtime class record and message map and overrides
 * data exchange and dialog start-up.
 */
#pragma once

#include "platform/Afx.h"

class CDialogConfigTab5 : public CDialog
{
public:
    static const CRuntimeClass classCDialogConfigTab5;

    CDialogConfigTab5();
    ~CDialogConfigTab5() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
