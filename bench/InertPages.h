// The program's own page templates as the floor and the start-up probe both build them, so that
// they build the same: created in the main window's tab control with dialog procedures that do
// nothing, and the first page shown, as the program shows it.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "res/resource.h"

inline INT_PTR CALLBACK InertDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

inline void CreateInertPages(HWND main)
{
    const HWND tab = GetDlgItem(main, IDC_TAB_PAGES);
    for (int id :
         {IDD_SYSTEM1_PAGE, IDD_SYSTEM2_PAGE, IDD_IO_PAGE, IDD_MODULE_PAGE, IDD_EVENT_PAGE})
        ShowWindow(CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), tab,
                                      InertDialog, 0),
                   id == IDD_SYSTEM1_PAGE ? SW_SHOW : SW_HIDE);
}
