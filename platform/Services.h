// The four places where the program meets the clock, the screen and the user outside its windows.
// Each is a small interface whose default forwards to Win32; tests install their own to run
// without waiting, without a person to close message boxes, and on screens of any size.
#pragma once

#include <windows.h>

class ITimerService
{
public:
    virtual ~ITimerService() = default;
    virtual UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse) = 0;
    virtual BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent) = 0;
};

class IMessageBoxService
{
public:
    virtual ~IMessageBoxService() = default;
    virtual int MessageBox(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) = 0;
};

class ILocalClock
{
public:
    virtual ~ILocalClock() = default;
    virtual void GetLocalTime(SYSTEMTIME* pTime) = 0;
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
void AfxSetLocalClock(ILocalClock* pClock);
void AfxSetScreen(IScreen* pScreen);

ITimerService& AfxGetTimerService();
int AfxShowMessageBox(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType);
// Safe on any thread: the alarm callback takes its time stamps here.
void AfxGetLocalTime(SYSTEMTIME* pTime);
RECT AfxGetWorkArea(HWND hWnd);
