/*
 * Declares the application object, whose InitInstance shows the main window modally and then
 * returns FALSE to end the program.
 */
#pragma once

#include "platform/Afx.h"

class CQuorvex_UtilityApp : public CWinAppEx
{
public:
    ~CQuorvex_UtilityApp() override = default;
    const MessageMap* GetMessageMap() const override;
    BOOL InitInstance() override;
};

extern CQuorvex_UtilityApp theApp;
