/*
 * Declares the About box that the main window opens from its system menu.
 */
#pragma once

#include "platform/Afx.h"

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
    ~CAboutDlg() override = default;
    const MessageMap* GetMessageMap() const override;
};
