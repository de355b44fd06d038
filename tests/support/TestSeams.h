// Test stand-ins for the platform layer's seams: a virtual timer clock, recorded message boxes and
// a settable local time; and the event log, recorded. Installing them lets behaviour tests run
// without waiting or a person.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/PcClock.h"
#include "platform/Services.h"
#include "tests/support/RecordedEvents.h"

// Keeps the Win32 timer rules: arming an id again replaces it, 0 ms becomes the 10 ms minimum,
// timers repeat until killed, and a destroyed window's timers go with it.
class VirtualTimers : public ITimerService
{
public:
    UINT_PTR Arm(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse) override;
    BOOL Disarm(HWND hWnd, UINT_PTR nIDEvent) override;

    // Moves the clock forward, delivering every timer that falls due, in due order.
    void Advance(UINT nMilliseconds);
    // Time passing while the thread is busy (a slow device call): nothing is delivered meanwhile.
    void Spend(UINT nMilliseconds);
    ULONGLONG Now() const { return m_now; }
    // How many WM_TIMER messages Advance has delivered so far.
    ULONGLONG Delivered() const { return m_delivered; }
    bool IsArmed(HWND hWnd, UINT_PTR nIDEvent) const;

private:
    struct Timer
    {
        UINT nElapse;
        ULONGLONG due;
        ULONGLONG sequence; // breaks ties in arming order
    };
    std::map<std::pair<HWND, UINT_PTR>, Timer> m_timers;
    ULONGLONG m_now = 0;
    ULONGLONG m_sequence = 0;
    ULONGLONG m_delivered = 0;
};

struct RecordedBox
{
    HWND hOwner;
    std::wstring text;
    std::wstring caption;
    UINT nType;
};

class RecordedMessageBoxes : public IMessageBoxService
{
public:
    int Show(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) override;

    std::vector<RecordedBox> boxes;
    // Runs while the box is "open", e.g. to move the clock on and see what keeps running.
    std::function<void(const RecordedBox&)> whileOpen;
};

// The PC's time of day for the wake-up time, the alarm log and quorvexctl's stamps.
class FixedClock : public IPcClock
{
public:
    void GetLocalTime(SYSTEMTIME* pTime) override { *pTime = time; }
    SYSTEMTIME time{2024, 1, 5, 5, 9, 3, 7, 45};
};

// Installs all three for the lifetime of the object, and reads the administrator's policy under
// the test's own key (TestPolicy). A test's own clock or screen is kept here too, so that it is
// taken out before it goes, and it outlives the window that may still ask it.
struct TestSeams
{
    TestSeams();
    ~TestSeams();
    TestSeams(const TestSeams&) = delete;
    TestSeams& operator=(const TestSeams&) = delete;

    template <class StandIn> StandIn& Keep()
    {
        auto standIn = std::make_shared<StandIn>();
        m_kept.push_back(standIn);
        return *standIn;
    }
    void UseClock(IPcClock& standIn);
    void UseScreen(IScreen& standIn);

    VirtualTimers timers;
    RecordedMessageBoxes boxes;
    FixedClock clock;
    RecordedEvents events;

private:
    std::vector<std::shared_ptr<void>> m_kept;
};
