// The three places where the window meets the timers, the screen and the user outside its windows
// (the PC's clock is the device layer's, device/PcClock.h, as quorvexctl reads it too). Each is a
// small interface whose default forwards to Win32; tests install their own to run without waiting,
// without a person to close message boxes, and on screens of any size.
#pragma once

#include <windows.h>

class ITimerService
{
public:
    virtual ~ITimerService() = default;
    virtual UINT_PTR Arm(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse) = 0;
    virtual BOOL Disarm(HWND hWnd, UINT_PTR nIDEvent) = 0;
};

class IMessageBoxService
{
public:
    virtual ~IMessageBoxService() = default;
    virtual int Show(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) = 0;
};

class IScreen
{
public:
    virtual ~IScreen() = default;
    // The work area (the screen without the taskbar) of the monitor the window is on.
    virtual RECT GetWorkArea(HWND hWnd) = 0;
};

// Passing nullptr puts the Win32 implementation back.
void AfxSetTimerService(ITimerService* pService);
void AfxSetMessageBoxService(IMessageBoxService* pService);
void AfxSetScreen(IScreen* pScreen);

ITimerService& AfxGetTimerService();
int AfxShowMessageBox(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType);
RECT AfxGetWorkArea(HWND hWnd);
