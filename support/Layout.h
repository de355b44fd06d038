// The check of a laid-out main window that the pictures and the layout tests share: the window in
// its screen's work area, its controls in their area and apart, the row of tabs in one line inside
// the tab control, the shown page below it, and the page's controls inside the page. It works on
// the windows of this process and of another one alike.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ShownLayout
{
    HWND window;
    HWND tab;
    HWND page;
    std::string pageName;
    RECT workArea;   // the screen's, without the taskbar
    RECT windowArea; // where the main window's controls must lie, in screen coordinates
};

// One line per fault; none when everything fits and nothing overlaps.
std::vector<std::string> LayoutFaults(const ShownLayout& shown);

std::wstring ClassName(HWND window);
bool IsGroupBox(HWND control);
RECT ScreenRect(HWND window);
RECT ClientScreenRect(HWND window);
RECT WorkArea(HWND window);
// A window's whole client area in screen coordinates, scrolled or not: beyond what shows where
// it has scroll bars.
RECT ContentArea(HWND window);
bool Inside(const RECT& inner, const RECT& outer);
std::string Describe(HWND control);
std::string Describe(const RECT& rect);
