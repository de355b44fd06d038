/*
 * Sends every PcLocalTime read through an atomic clock pointer, which is Windows' local time until
 * SetPcClock installs a test's clock.
 */
#include "device/PcClock.h"

#include <atomic>

namespace
{
class Win32Clock final : public IPcClock
{
public:
    void GetLocalTime(SYSTEMTIME* pTime) override { ::GetLocalTime(pTime); }
};

Win32Clock g_win32Clock;
std::atomic<IPcClock*> g_pClock{&g_win32Clock};
} // namespace

void SetPcClock(IPcClock* pClock)
{
    g_pClock = pClock ? pClock : &g_win32Clock;
}

void PcLocalTime(SYSTEMTIME* pTime)
{
    g_pClock.load()->GetLocalTime(pTime);
}
