// The PC's time of day, read where the device is given it (the wake-up time sets the device clock
// to it), where the window stamps its alarm log and where quorvexctl stamps what it prints. Tests
// put a clock of their own in place.
#pragma once

#include <windows.h>

class IPcClock
{
public:
    virtual ~IPcClock() = default;
    virtual void GetLocalTime(SYSTEMTIME* pTime) = 0;
};

// nullptr puts the PC's own clock back.
void SetPcClock(IPcClock* pClock);
// Safe on any thread: the alarm callbacks take their time stamps here.
void PcLocalTime(SYSTEMTIME* pTime);
