// "Load Default", "Save" and the About box: what the device is asked, what the user is told, and
// which pages read again afterwards.
#include "tests/support/MainWindowFixture.h"

#include <algorithm>
#include <cwchar>
#include <ostream>
#include <set>
#include <sstream>

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
// The staged refresh of pages 1 to 4, step by step.
const std::vector<std::string> kStagedReads[4] = {
    {"GetMCUVersion", "GetIgnitionStatus", "GetSupplyVoltage", "GetPowerType",
     "GetStartupShutdownOption"},
    {"GetDelayTimeOption", "GetRTCStatus", "GetAlarmTimer"},
    {"GetGPOStatus", "GetGPIStatus", "GetWakeOnLanStatus", "GetExternal12VStatus",
     "GetProgramLEDStatus"},
    {"GetWWANStatus", "GetSIMCardStatus", "GetWiFiStatus", "GetBTStatus", "GetGPSStatus"},
};

// The reads that only a staged refresh makes: the live polls read the others as well.
std::vector<std::string> StagedOnly(const std::vector<std::string>& names)
{
    // Keeps the reads (names starting with "Get"; rfind at 0 is a prefix test) that the live polls
    // never make. {"SetLoadDefault", "GetGPOStatus", "GetWakeOnLanStatus"} keeps only
    // "GetWakeOnLanStatus", so comparisons ignore however many live ticks fell in between.
    static const std::set<std::string> liveReads = {"GetIgnitionStatus", "GetSupplyVoltage",
                                                    "GetGPIStatus", "GetGPOStatus"};
    std::vector<std::string> kept;
    for (const std::string& name : names)
        if (name.rfind("Get", 0) == 0 && !liveReads.count(name))
            kept.push_back(name);
    return kept;
}

// The box text after a successful Save: seven lines joined by \n only, 141 characters in all, as
// SaveConfirmationIsSevenLinesOf141Characters requires.
const wchar_t kSaveConfirmation[] = L"The following settings have been saved :\n\n"
                                    L"1. Startup/Shutdown voltage\n"
                                    L"2. Power On/Off Delay Timer\n"
                                    L"3. WWAN\n"
                                    L"4. Wake On LAN\n"
                                    L"5. RTC Wake Up Timer";

class CommandsTest : public MainWindowTest
{
protected:
    // Tabs 0 to 3 are the four refreshing pages; tab 4, the event tab, has no entry here.
    CRefreshingPage& Page(int nTab)
    {
        CRefreshingPage* pages[] = {&dlg->m_dlgTab1, &dlg->m_dlgTab2, &dlg->m_dlgTab3,
                                    &dlg->m_dlgTab4};
        return *pages[nTab];
    }
    // In these tests timer 1 runs the staged refresh and timer 2 the live poll. Timer 1 is armed
    // while a staged refresh is under way and is off once it ends.
    bool Armed(int nTab, UINT_PTR nTimer) const
    {
        const CWnd* pages[] = {&dlg->m_dlgTab1, &dlg->m_dlgTab2, &dlg->m_dlgTab3, &dlg->m_dlgTab4};
        return seams.timers.IsArmed(pages[nTab]->m_hWnd, nTimer);
    }
    // Shows each refreshing page once, letting its first staged refresh finish.
    void ShowEveryPageOnce()
    {
        // A page's first show starts its staged refresh; finishing it before the next tab keeps
        // one page's reads from mixing into another's.
        for (int tab = 0; tab < 4; ++tab)
        {
            SelectTab(tab);
            FinishStagedRefresh();
        }
    }
};

// One Load Default or Save case: the button, the device operation and its answer, then the
// expected status line, box text and box type.
struct CommandCase
{
    const char* label;
    int nButton;
    const char* operation;
    int result;
    const wchar_t* status;
    const wchar_t* text;
    UINT nType;
};

// gtest prints a parameter through this overload, so a failure names its case by label rather than
// by its bytes.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.label;
}

class CommandOutcomeTest : public CommandsTest, public ::testing::WithParamInterface<CommandCase>
{
};
} // namespace

TEST_P(CommandOutcomeTest, OneDeviceCallThenTheStatusLineThenOneBoxOwnedByTheMainWindow)
{
    const CommandCase& c = GetParam();
    // Set before Open, so every call of the operation in this test gets this answer.
    device.Answer(c.operation, c.result);
    Open();
    FinishStagedRefresh();
    // The first page's staged refresh is done and the log emptied, so the only call left to see is
    // the command's own.
    device.ClearCalls();
    std::wstring statusWhileOpen;
    // Runs while the box is open; the status captured then shows whether the status line was
    // written before the box opened.
    seams.boxes.whileOpen = [&](const RecordedBox&) { statusWhileOpen = Status(); };

    Click(*dlg, c.nButton);

    EXPECT_THAT(device.CallNames(), ElementsAre(c.operation));
    ASSERT_EQ(seams.boxes.boxes.size(), 1u);
    const RecordedBox& box = seams.boxes.boxes[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, L"Quorvex_Utility");
    EXPECT_EQ(box.nType, c.nType);
    // The box must be owned by the main window.
    EXPECT_EQ(box.hOwner, dlg->m_hWnd);
    EXPECT_EQ(statusWhileOpen, c.status) << "the status line is written before the box opens";
    EXPECT_EQ(Status(), c.status);
    EXPECT_FALSE(::IsWindowVisible(dlg->m_editStatus.m_hWnd));
}

// Only 1 counts as success: 0, 2 and -1 all lead to the failure text and MB_ICONEXCLAMATION. The
// label also names each instance.
INSTANTIATE_TEST_SUITE_P(
    LoadDefaultAndSave, CommandOutcomeTest,
    ::testing::Values(
        CommandCase{"LoadDefaultSucceeds", IDC_BUTTON_LOAD_DEFAULT, "SetLoadDefault", 1,
                    L"Load Default Success.", L"Loading factory default settings successfully.",
                    MB_OK},
        CommandCase{"LoadDefaultFails", IDC_BUTTON_LOAD_DEFAULT, "SetLoadDefault", 0,
                    L"Load Default Failed!!!", L"Loading factory default settings failed!!!",
                    MB_ICONEXCLAMATION},
        CommandCase{"LoadDefaultAnswersTwo", IDC_BUTTON_LOAD_DEFAULT, "SetLoadDefault", 2,
                    L"Load Default Failed!!!", L"Loading factory default settings failed!!!",
                    MB_ICONEXCLAMATION},
        CommandCase{"SaveSucceeds", IDC_BUTTON_SAVE, "SetFlashUpdate", 1, L"Update Flash Success.",
                    kSaveConfirmation, MB_OK},
        CommandCase{"SaveFails", IDC_BUTTON_SAVE, "SetFlashUpdate", -1, L"Update Flash Failed!!!",
                    L"Failed to save settings!!!", MB_ICONEXCLAMATION}),
    [](const auto& info) { return info.param.label; });

TEST_F(CommandsTest, SaveConfirmationIsSevenLinesOf141Characters)
{
    Open();
    Click(*dlg, IDC_BUTTON_SAVE);
    ASSERT_EQ(seams.boxes.boxes.size(), 1u);
    const std::wstring& text = seams.boxes.boxes[0].text;
    // The text has bare \n separators and no \r, and its size counts the separators.
    EXPECT_EQ(text.size(), 141u);
    EXPECT_EQ(text.find(L'\r'), std::wstring::npos);
    std::vector<std::wstring> lines;
    std::wistringstream stream(text);
    // Splitting on \n gives seven lines; the empty second one comes from the \n\n after the
    // heading.
    for (std::wstring line; std::getline(stream, line, L'\n');)
        lines.push_back(line);
    EXPECT_THAT(lines, ElementsAre(L"The following settings have been saved :", L"",
                                   L"1. Startup/Shutdown voltage", L"2. Power On/Off Delay Timer",
                                   L"3. WWAN", L"4. Wake On LAN", L"5. RTC Wake Up Timer"));
}

TEST_F(CommandsTest, LoadDefaultOnTheEventTabReadsNothingUntilEachPageIsShown)
{
    Open();
    ShowEveryPageOnce();
    // Every page has refreshed once and the event tab is then shown, so no refreshing page is on
    // screen when Load Default runs.
    SelectTab(4);
    device.ClearCalls();

    Click(*dlg, IDC_BUTTON_LOAD_DEFAULT);
    ASSERT_EQ(seams.boxes.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes.boxes[0].text, L"Loading factory default settings successfully.");
    // Two seconds with no refreshing page shown, after which the log must hold Load Default alone:
    // no page read in the background.
    Advance(2000);
    EXPECT_THAT(device.CallNames(), ElementsAre("SetLoadDefault"));
    for (int tab = 0; tab < 4; ++tab)
    {
        // A successful Load Default clears each page's refresh-started flag without arming its
        // timer 1.
        EXPECT_FALSE(Page(tab).m_bRefreshStarted) << "page " << tab + 1;
        EXPECT_FALSE(Armed(tab, 1)) << "page " << tab + 1;
    }

    for (int tab = 0; tab < 4; ++tab)
    {
        device.ClearCalls();
        // Showing the page again starts its staged refresh at once (flag set, timer 1 armed) but
        // reads nothing until the timer fires.
        SelectTab(tab);
        EXPECT_TRUE(Page(tab).m_bRefreshStarted) << "page " << tab + 1;
        EXPECT_THAT(device.CallNames(), IsEmpty()) << "page " << tab + 1;
        EXPECT_TRUE(Armed(tab, 1)) << "page " << tab + 1;
        FinishStagedRefresh();
        EXPECT_FALSE(Armed(tab, 1)) << "page " << tab + 1;
        // Only the staged-only reads are compared, since a page's live poll may tick in between.
        EXPECT_THAT(StagedOnly(device.CallNames()), ElementsAreArray(StagedOnly(kStagedReads[tab])))
            << "page " << tab + 1;
    }
}

TEST_F(CommandsTest, LoadDefaultOnTheIOTabRestartsItsStagedRefreshAfterTheBoxBesideTheLivePoll)
{
    Open();
    // The IO page (tab 2), whose live poll on timer 2 stays armed after its first staged refresh.
    SelectTab(2);
    FinishStagedRefresh();
    CRefreshingPage& io = Page(2);
    ASSERT_TRUE(Armed(2, 2));
    device.ClearCalls();
    bool bRestartedWhileOpen = true;
    // 400 ms pass inside the box, which means two live ticks at 200 ms each, and timer 1 must
    // still be off.
    seams.boxes.whileOpen = [&](const RecordedBox&)
    {
        Advance(400);
        bRestartedWhileOpen = Armed(2, 1);
    };

    Click(*dlg, IDC_BUTTON_LOAD_DEFAULT);

    EXPECT_FALSE(bRestartedWhileOpen) << "the restart waits for the box to close";
    // The live poll went on inside the box, one read of the inputs or outputs every 200 ms.
    const auto live = AnyOf("GetGPIStatus", "GetGPOStatus");
    EXPECT_THAT(device.CallNames(), ElementsAre("SetLoadDefault", live, live));
    EXPECT_TRUE(io.m_bRefreshStarted);
    EXPECT_TRUE(Armed(2, 1));
    EXPECT_TRUE(Armed(2, 2));

    device.ClearCalls();
    // 10 ms is enough for the first step of the restarted refresh, which reads the outputs.
    Advance(10);
    EXPECT_THAT(device.CallNames(), ElementsAre("GetGPOStatus")) << "step 0 comes first";
    // By 500 ms in all the staged refresh has ended and only the live poll is still armed; GPO and
    // GPI reads are also live reads, so StagedOnly leaves the later steps.
    Advance(490);
    EXPECT_FALSE(Armed(2, 1));
    EXPECT_TRUE(Armed(2, 2));
    EXPECT_THAT(StagedOnly(device.CallNames()),
                ElementsAre("GetWakeOnLanStatus", "GetExternal12VStatus", "GetProgramLEDStatus"));
    // Steps 0 and 1 and two live-poll ticks beside them.
    EXPECT_EQ(device.CountOf("GetGPOStatus") + device.CountOf("GetGPIStatus"), 4);
}

TEST_F(CommandsTest, TwoLoadDefaultsInARowOnTheModuleTabRestartItEachTime)
{
    Open();
    // The module page (tab 3).
    SelectTab(3);
    FinishStagedRefresh();
    device.ClearCalls();

    Click(*dlg, IDC_BUTTON_LOAD_DEFAULT);
    EXPECT_TRUE(Armed(3, 1));
    // 150 ms into the restarted refresh: the log below shows two reads made by then, GetWWANStatus
    // and GetSIMCardStatus.
    Advance(150);

    // A second Load Default before the refresh ends starts it over from its first read instead of
    // going on from the third.
    Click(*dlg, IDC_BUTTON_LOAD_DEFAULT);
    EXPECT_TRUE(Armed(3, 1));
    FinishStagedRefresh();
    EXPECT_FALSE(Armed(3, 1));

    // Each click opens its own box.
    EXPECT_EQ(seams.boxes.boxes.size(), 2u);
    EXPECT_THAT(device.CallNames(),
                ElementsAre("SetLoadDefault", "GetWWANStatus", "GetSIMCardStatus", "SetLoadDefault",
                            "GetWWANStatus", "GetSIMCardStatus", "GetWiFiStatus", "GetBTStatus",
                            "GetGPSStatus"));
}

TEST_F(CommandsTest, FailedLoadDefaultClearsNoFlagAndNoPageReadsAgain)
{
    // Every SetLoadDefault answers 0, the failure case.
    device.Answer("SetLoadDefault", 0);
    Open();
    ShowEveryPageOnce();
    device.ClearCalls();

    Click(*dlg, IDC_BUTTON_LOAD_DEFAULT);
    for (int tab = 0; tab < 4; ++tab)
    {
        // After the failure the flags stay set from ShowEveryPageOnce, and no timer 1 is armed.
        EXPECT_TRUE(Page(tab).m_bRefreshStarted) << "page " << tab + 1;
        EXPECT_FALSE(Armed(tab, 1)) << "page " << tab + 1;
    }
    for (int tab = 0; tab < 4; ++tab)
    {
        // Showing a page whose flag is still set starts no staged refresh, even after a second of
        // waiting.
        SelectTab(tab);
        EXPECT_FALSE(Armed(tab, 1)) << "page " << tab + 1;
        Advance(1000);
    }
    // The first call is still Load Default, and everything after it is live polling only.
    EXPECT_EQ(device.CallNames().front(), "SetLoadDefault");
    EXPECT_THAT(StagedOnly(device.CallNames()), IsEmpty());
}

TEST_F(CommandsTest, PageTimersKeepTickingWhileABoxIsOpen)
{
    Open(); // the "System 1" page's staged refresh is armed
    device.ClearCalls();
    // The box is held open for 1000 ms of recorded time, and the page's timers keep firing
    // meanwhile.
    seams.boxes.whileOpen = [&](const RecordedBox&) { Advance(1000); };

    Click(*dlg, IDC_BUTTON_SAVE);

    // Every read below was made while the box was open: the staged refresh to its end at 410 ms,
    // then the live poll at 510, 710 and 910 ms.
    EXPECT_FALSE(Armed(0, 1));
    EXPECT_TRUE(Armed(0, 2));
    std::vector<std::string> names = device.CallNames();
    // One Save, five staged reads and three live reads.
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[0], "SetFlashUpdate");
    EXPECT_THAT(std::vector<std::string>(names.begin() + 1, names.begin() + 6),
                ElementsAreArray(kStagedReads[0]));
    // Each tick of page 1's live poll reads the ignition or the supply voltage.
    const auto live = AnyOf("GetIgnitionStatus", "GetSupplyVoltage");
    EXPECT_THAT(std::vector<std::string>(names.begin() + 6, names.end()),
                ElementsAre(live, live, live));
}

namespace
{
// What the hook saw of a dialog when it was first activated: its handle, caption and owner.
struct OpenedDialog
{
    HWND hWnd;
    std::wstring caption;
    HWND hOwner;
};

// Records each dialog that becomes active, other than the main window, and closes it with OK, so
// that a modal loop ends without a person.
class ModalDialogCloser
{
public:
    explicit ModalDialogCloser(HWND hMain) : m_hMain(hMain)
    {
        s_pThis = this;
        // A CBT hook on this thread only, the thread that creates the dialogs under test.
        m_hHook = ::SetWindowsHookExW(WH_CBT, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~ModalDialogCloser()
    {
        ::UnhookWindowsHookEx(m_hHook);
        s_pThis = nullptr;
    }
    ModalDialogCloser(const ModalDialogCloser&) = delete;
    ModalDialogCloser& operator=(const ModalDialogCloser&) = delete;

    std::vector<OpenedDialog> opened;

private:
    // HCBT_ACTIVATE arrives just before a window is activated, with its handle in wParam. A
    // dialog-class window other than the main one is recorded only the first time, since it may be
    // activated again. It is sent IDOK by PostMessage, so the activation can finish and the
    // dialog's own modal loop takes the command.
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        if (nCode == HCBT_ACTIVATE && s_pThis)
        {
            HWND hWnd = reinterpret_cast<HWND>(wParam);
            // 16 characters are enough for "#32770", the dialog class; a longer name is cut and
            // cannot match.
            wchar_t className[16] = {};
            ::GetClassNameW(hWnd, className, 16);
            const bool bSeen =
                std::any_of(s_pThis->opened.begin(), s_pThis->opened.end(),
                            [&](const OpenedDialog& dialog) { return dialog.hWnd == hWnd; });
            if (hWnd != s_pThis->m_hMain && !bSeen && std::wcscmp(className, L"#32770") == 0)
            {
                s_pThis->opened.push_back({hWnd, WindowText(hWnd), ::GetWindow(hWnd, GW_OWNER)});
                ::PostMessageW(hWnd, WM_COMMAND, IDOK, 0);
            }
        }
        // The next hook's result is passed on, because for HCBT_ACTIVATE a nonzero value would
        // prevent the activation.
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    HWND m_hMain;
    HHOOK m_hHook = nullptr;
    // Static because the hook procedure is static and gets no pointer of its own, so only one
    // closer can work at a time.
    static inline ModalDialogCloser* s_pThis = nullptr;
};

// A WM_SYSCOMMAND id and whether it must open the About box.
struct SysCommandCase
{
    const char* label;
    WPARAM nID;
    bool bOpensAbout;
};

void PrintTo(const SysCommandCase& c, std::ostream* os)
{
    *os << c.label;
}

class SysCommandTest : public CommandsTest, public ::testing::WithParamInterface<SysCommandCase>
{
};
} // namespace

TEST_P(SysCommandTest, OnlyTheAboutItemRangeOpensTheAboutBox)
{
    Open();
    // Installed after Open, so the main window's own activation is not recorded.
    ModalDialogCloser closer(dlg->m_hWnd);
    ::SendMessageW(dlg->m_hWnd, WM_SYSCOMMAND, GetParam().nID, 0);

    if (!GetParam().bOpensAbout)
    {
        EXPECT_THAT(closer.opened, IsEmpty());
        return;
    }
    // SendMessageW returns only after the modal About box has closed, so by then exactly one
    // dialog has been recorded and closed.
    ASSERT_EQ(closer.opened.size(), 1u);
    EXPECT_EQ(closer.opened[0].caption, L"About Quorvex Utility");
    EXPECT_EQ(closer.opened[0].hOwner, dlg->m_hWnd);
    // Closing with IDOK must destroy the box but leave the main window.
    EXPECT_FALSE(::IsWindow(closer.opened[0].hWnd)) << "destroyed when it closes";
    EXPECT_TRUE(::IsWindow(dlg->m_hWnd));
}

// The cases expect ids 0x0010 to 0x001F to open the box, with bits above the low 16 ignored
// (0x10013 counts as 0x0013), while 0x000F and 0x0020 must not.
INSTANTIATE_TEST_SUITE_P(SystemMenu, SysCommandTest,
                         ::testing::Values(SysCommandCase{"AboutItem", 0x0010, true},
                                           SysCommandCase{"LastOfTheAboutRange", 0x001F, true},
                                           SysCommandCase{"HighBitsIgnored", 0x10013, true},
                                           SysCommandCase{"BelowTheRange", 0x000F, false},
                                           SysCommandCase{"AboveTheRange", 0x0020, false}),
                         [](const auto& info) { return info.param.label; });

TEST_F(CommandsTest, StandardSystemCommandsGoToTheSystemAndNeverOpenTheAboutBox)
{
    Open();
    ModalDialogCloser closer(dlg->m_hWnd);
    ::SendMessageW(dlg->m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // SC_MINIMIZE and SC_RESTORE must reach the default handling: the window really minimizes and
    // restores, and no dialog is activated.
    EXPECT_TRUE(::IsIconic(dlg->m_hWnd));
    ::SendMessageW(dlg->m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(::IsIconic(dlg->m_hWnd));
    EXPECT_THAT(closer.opened, IsEmpty());
}
