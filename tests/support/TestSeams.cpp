#include "tests/support/TestSeams.h"

#include <algorithm>

#include "tests/support/TestPolicy.h"

UINT_PTR VirtualTimers::Arm(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse)
{
    // For example, Arm(h, 1, 0) at m_now 100 comes due at 110.
    UINT nEffective = nElapse < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : nElapse;
    // Arming again overwrites the entry and takes a fresh sequence, so it sorts after timers armed
    // earlier that fall due at the same time.
    m_timers[{hWnd, nIDEvent}] = Timer{nEffective, m_now + nEffective, m_sequence++};
    return nIDEvent;
}

BOOL VirtualTimers::Disarm(HWND hWnd, UINT_PTR nIDEvent)
{
    return m_timers.erase({hWnd, nIDEvent}) ? TRUE : FALSE;
}

bool VirtualTimers::IsArmed(HWND hWnd, UINT_PTR nIDEvent) const
{
    return m_timers.count({hWnd, nIDEvent}) != 0;
}

void VirtualTimers::Spend(UINT nMilliseconds)
{
    m_now += nMilliseconds;
}

void VirtualTimers::Advance(UINT nMilliseconds)
{
    // The end is fixed before delivery, so a timer re-armed inside the loop still fires again
    // within this step: a 10 ms timer under Advance(35) fires at 10, 20 and 30.
    const ULONGLONG end = m_now + nMilliseconds;
    for (;;)
    {
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end();)
        {
            if (!::IsWindow(it->first.first))
            {
                it = m_timers.erase(it);
                continue;
            }
            // Earliest due wins, and arming order breaks a tie.
            if (it->second.due <= end &&
                (next == m_timers.end() || it->second.due < next->second.due ||
                 (it->second.due == next->second.due &&
                  it->second.sequence < next->second.sequence)))
                next = it;
            ++it;
        }
        if (next == m_timers.end())
            break;
        // An overdue timer (the thread was busy) is delivered once, now, as Win32 does.
        m_now = std::max(m_now, next->second.due);
        // The key is copied out before sending, because the handler may kill or re-arm this timer
        // and so erase or replace the entry.
        auto [hWnd, nIDEvent] = next->first;
        // A Win32 timer repeats until it is killed.
        next->second.due = m_now + next->second.nElapse;
        next->second.sequence = m_sequence++;
        ++m_delivered;
        ::SendMessageW(hWnd, WM_TIMER, nIDEvent, 0);
    }
    // The clock always lands on the end, even when nothing fell due.
    m_now = std::max(m_now, end);
}

int RecordedMessageBoxes::Show(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType)
{
    RecordedBox box{hOwner, lpszText ? lpszText : L"", lpszCaption ? lpszCaption : L"", nType};
    boxes.push_back(box);
    if (whileOpen)
        whileOpen(box);
    // Every box is answered as if OK were pressed.
    return IDOK;
}

TestSeams::TestSeams()
{
    AfxSetTimerService(&timers);
    AfxSetMessageBoxService(&boxes);
    SetPcClock(&clock);
    // Tests that run beside those that set the machine's real policy must not follow it.
    SetPolicyKey(TestPolicyKey());
}

TestSeams::~TestSeams()
{
    AfxSetTimerService(nullptr);
    AfxSetMessageBoxService(nullptr);
    AfxSetScreen(nullptr);
    SetPcClock(nullptr);
    // Points the programs back at the real policy key.
    SetPolicyKey(kPolicyKey);
}

void TestSeams::UseClock(IPcClock& standIn)
{
    SetPcClock(&standIn);
}

void TestSeams::UseScreen(IScreen& standIn)
{
    AfxSetScreen(&standIn);
}
