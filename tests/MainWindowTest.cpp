// Start-up, the version line, tab switching and closing of the main window.
#include "tests/support/MainWindowFixture.h"

#include <algorithm>

using ::testing::ElementsAre;

namespace
{
// Keeps the entries of `names` that appear in `wanted`, in the order and number they occur in
// `names`, so the relative order of a few calls can be checked whatever else was called. For
// example, {"A", "Connect", "B", "Connect"} with wanted {"Connect"} gives {"Connect", "Connect"}.
std::vector<std::string> Only(const std::vector<std::string>& names,
                              std::initializer_list<const char*> wanted)
{
    std::vector<std::string> kept;
    for (const std::string& name : names)
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            kept.push_back(name);
    return kept;
}

// `dtpResult` is what the fake returns from GetDTPVersion. `dllWritesNothing` leaves
// Get_DLL_Version unanswered. `expected` is the whole status text.
struct VersionCase
{
    const char* label;
    int dtpResult;
    bool dllWritesNothing;
    const wchar_t* expected;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.label;
}

class VersionLineTest : public MainWindowTest, public ::testing::WithParamInterface<VersionCase>
{
};
} // namespace

TEST_P(VersionLineTest, StatusLineHoldsTheJoinedVersions)
{
    const VersionCase& c = GetParam();
    // With no answer set, the DLL version appears as 0.0 in the expected text.
    if (!c.dllWritesNothing)
        device.Answer("Get_DLL_Version", 1, {1, 0});
    // Hardware value 1 shows as PCB letter B.
    device.Answer("GetHWVersion", 1, {1});
    device.Answer("GetDTPVersion", c.dtpResult, {12});
    device.Answer("GetBLVersion", 1, {3});
    Open();
    EXPECT_EQ(Status(), c.expected);
    // None of these version cases may show a message box.
    EXPECT_TRUE(seams.boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionLineTest,
    ::testing::Values(
        VersionCase{"AllRead", 1, false, L"DLL ver : 1.0, PCB : B, MCU DTP : 12, MCU BL : 3"},
        VersionCase{"DtpFails", 0, false, L"DLL ver : 1.0, PCB : B, MCU DTP : ?, MCU BL : 3"},
        VersionCase{"DllWritesNothing", 1, true,
                    L"DLL ver : 0.0, PCB : B, MCU DTP : 12, MCU BL : 3"}),
    [](const auto& info) { return info.param.label; });

// Every read except the DLL read returns a result other than 1 (here 0, -1 and 2), and each of
// those shows "?". The values the fake still supplies are not shown.
TEST_F(MainWindowTest, FailedVersionReadsShowQuestionMarks)
{
    device.Answer("Get_DLL_Version", 1, {2, 5});
    device.Answer("GetHWVersion", 0, {1});
    device.Answer("GetDTPVersion", -1, {12});
    device.Answer("GetBLVersion", 2, {3});
    Open();
    EXPECT_EQ(Status(), L"DLL ver : 2.5, PCB : ?, MCU DTP : ?, MCU BL : ?");
}

// Value 0 gives letter A, so the letter is 'A' plus the value. The reads left unanswered show 0 in
// the expected text.
TEST_F(MainWindowTest, BoardLetterCountsFromA)
{
    device.Answer("GetHWVersion", 1, {0});
    Open();
    EXPECT_EQ(Status(), L"DLL ver : 0.0, PCB : A, MCU DTP : 0, MCU BL : 0");
}

// A change another program could not finish is put back before anything is read, and said once
// in a box, since the status line that also holds it is hidden.
TEST_F(MainWindowTest, AChangeCutOffEarlierIsPutBackAndSaidOnceInABox)
{
    struct Case
    {
        const char* what;
        int setResult;
        const wchar_t* text;
        UINT nType;
    };
    // In the first case SetGPOControl succeeds and later reads give all zeros, matching the
    // record. In the second it fails, and the outputs stay at 1, 0, 1, 0.
    const Case cases[] = {
        {"put back", 1,
         L"A change cut off earlier was put back: GPO1 Low, GPO2 Low, GPO3 Low, GPO4 Low.", MB_OK},
        {"refused", 0,
         L"A change cut off earlier could not be put back (GPO1 Low, GPO2 Low, GPO3 Low, GPO4 "
         L"Low expected). The vehicle needs attention.",
         MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each round starts from a single record, as another program leaves it when cut off
        // mid-change, asking for all four GPO outputs at 0.
        FakeDevice::ClearRecords();
        FakeDevice::LeaveRecord("# Quorvex change record, format 1\r\n"
                                "program = quorvexctl set\r\n"
                                "GetGPOStatus = 0, 0, 0, 0\r\n");
        // The first read, 1, 0, 1, 0, differs from the record, so the window must restore it. The
        // later reads give the outcome of that restore.
        device.AnswerOnce("GetGPOStatus", 1, {1, 0, 1, 0});
        device.Answer("GetGPOStatus", 1,
                      c.setResult == 1 ? std::vector{0, 0, 0, 0} : std::vector{1, 0, 1, 0});
        device.Answer("SetGPOControl", c.setResult);
        // Clears the previous round's box, so only this round's box is counted.
        seams.boxes.boxes.clear();
        Open();
        ASSERT_EQ(seams.boxes.boxes.size(), 1u);
        const RecordedBox& box = seams.boxes.boxes[0];
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.nType, c.nType);
        EXPECT_EQ(box.hOwner, dlg->m_hWnd);
        // The same text also goes to the status line, which stays hidden.
        EXPECT_EQ(Status(), c.text);
        EXPECT_FALSE(StatusShown());
        ::DestroyWindow(dlg->m_hWnd);
        // Destroying the window and clearing both pointers lets the next round's Open create a new
        // window.
        dlg.reset();
        theApp.m_pMainWnd = nullptr;
    }
}

TEST_F(MainWindowTest, FailedConnectIsReportedOnceAndStartUpGoesOn)
{
    device.Answer("Get_DLL_Version", 1, {1, 0});
    // A Connect result of 0 is a failed connection.
    device.Answer("Connect", 0);
    Open();

    ASSERT_EQ(seams.boxes.boxes.size(), 1u);
    const RecordedBox& box = seams.boxes.boxes[0];
    EXPECT_EQ(box.text, L"Connect to device failed!!!");
    EXPECT_EQ(box.caption, L"Quorvex_Utility");
    EXPECT_EQ(box.nType, UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(box.hOwner, dlg->m_hWnd);
    // The failure is also logged exactly once, as a MSG_DEVICE_FAILED event.
    EXPECT_EQ(seams.events.Ids(), std::vector<DWORD>{MSG_DEVICE_FAILED});

    // Only the DLL version, read before Connect, reaches the status line; the three device reads
    // are skipped entirely.
    EXPECT_EQ(Status(), L"DLL ver : 1.0");
    EXPECT_EQ(device.CountOf("GetHWVersion") + device.CountOf("GetDTPVersion") +
                  device.CountOf("GetBLVersion"),
              0);
    // Start-up otherwise goes on: the first page is shown and selected, and its staged refresh has
    // started with timer 1 armed.
    EXPECT_TRUE(::IsWindowVisible(dlg->m_dlgTab1.m_hWnd));
    EXPECT_EQ(::SendMessageW(dlg->m_tabPages.m_hWnd, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(dlg->m_dlgTab1.m_bRefreshStarted);
    EXPECT_TRUE(seams.timers.IsArmed(dlg->m_dlgTab1.m_hWnd, 1));
}

// quorvexctl busy with the device: the window waits a moment, then says so once and starts as it
// does without a device; it neither connects nor, when it closes, disconnects the other program.
TEST_F(MainWindowTest, DeviceInUseByAnotherProgramIsReportedOnceAndStartUpGoesOn)
{
    // std::nullopt stands for a holder that cannot be identified, which the window names "another
    // program".
    const std::vector<std::pair<std::optional<DeviceUser>, std::wstring>> holders = {
        {DeviceUser::Quorvexctl, L"quorvexctl"},
        {DeviceUser::Window, L"the Quorvex Utility window"},
        {std::nullopt, L"another program"},
    };
    for (const auto& [holder, named] : holders)
    {
        SCOPED_TRACE(::testing::PrintToString(named));
        FakeDevice busy;
        busy.lock.busy = true;
        busy.lock.holder = holder;
        seams.boxes.boxes.clear();
        seams.events.events.clear();
        Open();
        ASSERT_EQ(seams.events.Ids(), std::vector<DWORD>{MSG_DEVICE_BUSY});
        // The event's second string carries the reason, worded as in the box.
        EXPECT_EQ(seams.events.events[0].strings[1], L"the device is in use by " + named);

        // The window asks for the lock as DeviceUser::Window and waits at least 1000 ms, the
        // "moment" mentioned above, before giving up.
        EXPECT_EQ(busy.lock.lastUser, DeviceUser::Window);
        EXPECT_GE(busy.lock.lastWaitMs, 1000u);
        ASSERT_EQ(seams.boxes.boxes.size(), 1u);
        const RecordedBox& box = seams.boxes.boxes[0];
        EXPECT_EQ(box.text, L"The device is in use by " + named +
                                L".\n\nQuorvex Utility starts without the device: every value "
                                L"shows \"?\". Close it and start it again when the other program "
                                L"has finished.");
        EXPECT_EQ(box.nType, UINT(MB_ICONEXCLAMATION));
        EXPECT_EQ(box.hOwner, dlg->m_hWnd);
        EXPECT_EQ(busy.CountOf("Connect"), 0);
        EXPECT_TRUE(dlg->m_dlgTab1.m_bRefreshStarted);

        ::DestroyWindow(dlg->m_hWnd);
        EXPECT_EQ(busy.CountOf("Disconnect"), 0);
    }
}

// Only filters the call log down to these seven names, and ElementsAre requires each once in this
// order. So the pages' BIOS read and alarm registration come before the DLL read and Connect.
TEST_F(MainWindowTest, PagesInitialiseBeforeTheConnectionOpens)
{
    Open();
    EXPECT_THAT(Only(device.CallNames(),
                     {"Get_BIOS_Version", "RegisterSystemAlarmCallBackFunction", "Get_DLL_Version",
                      "Connect", "GetHWVersion", "GetDTPVersion", "GetBLVersion"}),
                ElementsAre("Get_BIOS_Version", "RegisterSystemAlarmCallBackFunction",
                            "Get_DLL_Version", "Connect", "GetHWVersion", "GetDTPVersion",
                            "GetBLVersion"));
}

TEST_F(MainWindowTest, StartUpBuildsTabsAndShowsOnlyTheFirstPage)
{
    Open();
    HWND hTab = dlg->m_tabPages.m_hWnd;
    ASSERT_EQ(::SendMessageW(hTab, TCM_GETITEMCOUNT, 0, 0), 5);
    const wchar_t* captions[] = {L"System 1", L"System 2", L"I/O", L"Module", L"Event"};
    for (int i = 0; i < 5; ++i)
    {
        wchar_t text[32] = {};
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 32;
        ::SendMessageW(hTab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, captions[i]);
    }
    const CWnd* pages[] = {&dlg->m_dlgTab1, &dlg->m_dlgTab2, &dlg->m_dlgTab3, &dlg->m_dlgTab4,
                           &dlg->m_dlgTab5};
    RECT client = {};
    ::GetClientRect(hTab, &client);
    for (const CWnd* page : pages)
    {
        EXPECT_EQ(::GetParent(page->m_hWnd), hTab);
        RECT rect = {};
        ::GetWindowRect(page->m_hWnd, &rect);
        ::MapWindowPoints(nullptr, hTab, reinterpret_cast<POINT*>(&rect), 2);
        // Every page is inset 1 pixel from the left, right and bottom of the tab control's client
        // area, and starts 41 pixels from its top.
        EXPECT_EQ(rect.left, 1);
        EXPECT_EQ(rect.top, 41);
        EXPECT_EQ(rect.right, client.right - 1);
        EXPECT_EQ(rect.bottom, client.bottom - 1);
        EXPECT_EQ(::IsWindowVisible(page->m_hWnd) != 0, page == &dlg->m_dlgTab1);
    }
    // The status line starts hidden.
    EXPECT_FALSE(::IsWindowVisible(dlg->m_editStatus.m_hWnd));
}

TEST_F(MainWindowTest, SystemMenuEndsWithTheAboutItem)
{
    Open();
    HMENU hMenu = ::GetSystemMenu(dlg->m_hWnd, FALSE);
    int count = ::GetMenuItemCount(hMenu);
    ASSERT_GE(count, 2);
    // The next-to-last item must be a separator and the last must be the About command.
    EXPECT_EQ(::GetMenuState(hMenu, count - 2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
    EXPECT_EQ(::GetMenuItemID(hMenu, count - 1), UINT(IDM_ABOUTBOX));
    wchar_t text[64] = {};
    ::GetMenuStringW(hMenu, count - 1, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"&About Quorvex_Utility...");
}

TEST_F(MainWindowTest, TabChangesEmptyTheStatusAndStartEachPageOnce)
{
    Open();
    // Lets the first page's staged refresh finish before tabs begin to change.
    FinishStagedRefresh();
    // Only the first four pages are refreshing pages, so `pages[tab]` is read only for tabs below
    // 4.
    CRefreshingPage* pages[] = {&dlg->m_dlgTab1, &dlg->m_dlgTab2, &dlg->m_dlgTab3, &dlg->m_dlgTab4};
    const CWnd* all[] = {&dlg->m_dlgTab1, &dlg->m_dlgTab2, &dlg->m_dlgTab3, &dlg->m_dlgTab4,
                         &dlg->m_dlgTab5};
    // Visits every tab once, then 0, 2 and 4 again, to show that returning to a page keeps the
    // rules too.
    for (int tab : {1, 2, 3, 4, 0, 2, 4})
    {
        // Text is put in the status line before each switch so that the switch is seen to empty
        // it.
        dlg->m_editStatus.SetWindowText(L"some message");
        SelectTab(tab);
        EXPECT_EQ(Status(), L"") << "tab " << tab;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(::IsWindowVisible(all[i]->m_hWnd) != 0, i == tab) << "tab " << tab;
        EXPECT_FALSE(::IsWindowVisible(dlg->m_editStatus.m_hWnd));
        if (tab < 4)
        {
            EXPECT_TRUE(pages[tab]->m_bRefreshStarted);
        }
        FinishStagedRefresh();
    }
    // A later showing starts nothing: no staged-refresh timer is armed again.
    SelectTab(1);
    EXPECT_FALSE(seams.timers.IsArmed(dlg->m_dlgTab2.m_hWnd, 1));
    // "Event" starts nothing; every other page stays started.
    for (CRefreshingPage* page : pages)
        EXPECT_TRUE(page->m_bRefreshStarted);
}

TEST_F(MainWindowTest, NoSelectionFallsBackToTheFirstTab)
{
    Open();
    SelectTab(2);
    // A selection of -1, meaning no tab, must fall back to tab 0 with its page shown.
    SelectTab(-1);
    EXPECT_EQ(::SendMessageW(dlg->m_tabPages.m_hWnd, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(::IsWindowVisible(dlg->m_dlgTab1.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(dlg->m_dlgTab3.m_hWnd));
}

TEST_F(MainWindowTest, ClosingDisconnectsExactlyOnce)
{
    for (int connectResult : {1, 0})
    {
        // A new fake for each round, so its call counts start at zero.
        FakeDevice fresh;
        fresh.Answer("Connect", connectResult);
        Open();
        ::DestroyWindow(dlg->m_hWnd);
        // Whether Connect succeeded or failed, closing sends Disconnect exactly once, and it is
        // the last call.
        EXPECT_EQ(fresh.CountOf("Disconnect"), 1) << "Connect gave " << connectResult;
        EXPECT_EQ(fresh.CallNames().back(), "Disconnect");
    }
}

TEST_F(MainWindowTest, EscapeClosesTheModalWindowAndTheProgramEnds)
{
    // Once the window is up, press Escape on its "Save" button.
    device.onCall = [](const std::string& name)
    {
        // onCall runs on every fake call. By Connect the main window exists, so Escape is posted
        // to its Save button and handled once the modal loop runs.
        if (name == "Connect")
            if (CWnd* pMain = AfxGetMainWnd())
                ::PostMessageW(::GetDlgItem(pMain->m_hWnd, IDC_BUTTON_SAVE), WM_KEYDOWN, VK_ESCAPE,
                               0);
    };
    // InitInstance returns FALSE, as an MFC dialog application does, so that the program ends
    // without entering a message loop.
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(device.CountOf("Disconnect"), 1);
    // Closing with Escape must not start a flash update.
    EXPECT_EQ(device.CountOf("SetFlashUpdate"), 0);
    // After the modal window ends, no main window pointer is left behind.
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}
