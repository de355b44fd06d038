// The logic the class layer adds to Win32: message-map dispatch and the test timer clock's rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Afx.h"
#include "res/resource.h"
#include "tests/support/TestSeams.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// A dialog from a real template whose handlers only record what reached them.
class RecordingDialog : public CDialog
{
public:
    // The dialog is built from the About box template, so the test needs no template of its own.
    RecordingDialog() : CDialog(IDD_ABOUTBOX) {}
    // The window is destroyed only if it still exists; TimersDieWithTheirWindow destroys it first.
    ~RecordingDialog() override
    {
        if (m_hWnd)
            ::DestroyWindow(m_hWnd);
    }
    // There are three levels: this map, then GetBaseMap's, then CDialog's. The function-local
    // static builds the map once for all instances.
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMap map{GetBaseMap(),
                                    {
                                        MapTimer(&RecordingDialog::OnTimer),
                                        MapButtonClicked(IDOK, &RecordingDialog::OnOkClicked),
                                        MapMessage(WM_APP, &RecordingDialog::OnDeferred),
                                    }};
        return &map;
    }

    std::vector<std::string> log;
    std::vector<std::pair<ULONGLONG, UINT_PTR>> ticks;
    // Must be set before any timer fires, because OnTimer reads the clock through it; SetUp sets
    // it before Create.
    VirtualTimers* pTimers = nullptr;
    using CWnd::SetTimer;

private:
    static const MessageMap* GetBaseMap()
    {
        static const MessageMap map{CDialog::GetThisMessageMap(),
                                    {MapMessage(WM_APP + 1, &RecordingDialog::OnBaseOnly)}};
        return &map;
    }
    // Records the virtual clock's time with the timer id, so tests can check both the order and
    // the moment of each tick.
    void OnTimer(UINT_PTR nIDEvent) { ticks.push_back({pTimers->Now(), nIDEvent}); }
    void OnOkClicked() { log.push_back("ok clicked"); }
    // Calls Default and then returns 7; DefaultHandsTheMessageBackToTheSystem shows that OnWndMsg
    // then reports the message as unhandled, not the 7.
    LRESULT OnDeferred(WPARAM, LPARAM)
    {
        log.push_back("deferred to default");
        Default();
        return 7;
    }
    void OnBaseOnly() { log.push_back("base map"); }
};

class PlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog.pTimers = &seams.timers;
        ASSERT_TRUE(dialog.Create(IDD_ABOUTBOX, nullptr));
    }
    TestSeams seams;
    RecordingDialog dialog;
};
} // namespace

TEST_F(PlatformTest, CommandsMatchIdAndNotificationCode)
{
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_DOUBLECLICKED), 0);
    EXPECT_THAT(dialog.log, IsEmpty());
    ::SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_THAT(dialog.log, ElementsAre("ok clicked"));
    // The derived entry took the click: the base class's OnOK did not end the dialog.
    EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
}

TEST_F(PlatformTest, MapsAreSearchedThroughTheBaseChain)
{
    ::SendMessageW(dialog.m_hWnd, WM_APP + 1, 0, 0);
    EXPECT_THAT(dialog.log, ElementsAre("base map"));
}

TEST_F(PlatformTest, DefaultHandsTheMessageBackToTheSystem)
{
    LRESULT result = 0;
    EXPECT_FALSE(dialog.OnWndMsg(WM_APP, 0, 0, &result));
    EXPECT_THAT(dialog.log, ElementsAre("deferred to default"));
    // A message in no map is also unhandled.
    EXPECT_FALSE(dialog.OnWndMsg(WM_APP + 2, 0, 0, &result));
}

TEST_F(PlatformTest, TimersRepeatInDueOrderUntilKilled)
{
    dialog.SetTimer(1, 30, nullptr);
    dialog.SetTimer(2, 20, nullptr);
    // Timer 2 fires at 20, 40 and 60, and timer 1 at 30 and 60. At 60 both are due and timer 1's
    // tick is recorded first.
    seams.timers.Advance(60);
    EXPECT_THAT(dialog.ticks, ElementsAre(std::pair<ULONGLONG, UINT_PTR>{20, 2},
                                          std::pair<ULONGLONG, UINT_PTR>{30, 1},
                                          std::pair<ULONGLONG, UINT_PTR>{40, 2},
                                          std::pair<ULONGLONG, UINT_PTR>{60, 1},
                                          std::pair<ULONGLONG, UINT_PTR>{60, 2}));
    dialog.KillTimer(1);
    dialog.KillTimer(2);
    seams.timers.Advance(100);
    EXPECT_EQ(dialog.ticks.size(), 5u);
}

TEST_F(PlatformTest, ArmingAgainReplacesAndZeroBecomesTheMinimum)
{
    dialog.SetTimer(1, 100, nullptr);
    seams.timers.Advance(50);
    // Re-arming id 1 at 50 drops the old due time of 100. An elapse of 0 becomes 10 ms, so the
    // only tick is at 60.
    dialog.SetTimer(1, 0, nullptr);
    seams.timers.Advance(10);
    EXPECT_THAT(dialog.ticks, ElementsAre(std::pair<ULONGLONG, UINT_PTR>{60, 1}));
    dialog.KillTimer(1);
}

TEST_F(PlatformTest, TimersDieWithTheirWindow)
{
    dialog.SetTimer(1, 10, nullptr);
    HWND hWnd = dialog.m_hWnd;
    ::DestroyWindow(hWnd);
    // Destroying the window disarms its timers, so advancing the clock delivers nothing.
    seams.timers.Advance(100);
    EXPECT_THAT(dialog.ticks, IsEmpty());
    EXPECT_FALSE(seams.timers.IsArmed(hWnd, 1));
}
