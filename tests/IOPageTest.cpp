// The "I/O" page: its lists, its staged refresh and live poll, its reads and its Set commands.
#include "tests/support/PageFixture.h"

#include <algorithm>
#include <set>
#include <utility>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
// These are the device operations of this page, handed to PageTest with the fields. Every status
// read has its Set except GetGPIStatus, because the inputs can only be read.
const std::set<std::string> kIOOperations = {
    "GetGPOStatus",         "SetGPOControl",        "GetGPIStatus",
    "GetWakeOnLanStatus",   "SetWakeOnLanControl",  "GetProgramLEDStatus",
    "SetProgramLEDControl", "GetExternal12VStatus", "SetExternal12VControl",
};

// There are twelve edit fields: four outputs, five inputs and one each for Wake-on-LAN, external
// 12 V and the program LED. The first test checks that each one is still empty after Open.
const int kIOFields[] = {IDC_EDIT_GPO1,        IDC_EDIT_GPO2,         IDC_EDIT_GPO3,
                         IDC_EDIT_GPO4,        IDC_EDIT_GPI1,         IDC_EDIT_GPI2,
                         IDC_EDIT_GPI3,        IDC_EDIT_GPI4,         IDC_EDIT_GPI5,
                         IDC_EDIT_WAKE_ON_LAN, IDC_EDIT_EXTERNAL_12V, IDC_EDIT_PROGRAM_LED};

// Each entry gives a combo, its items top to bottom and the selection it starts with. The starting
// selection is what an untouched Set passes: the GPO lists start at 1 ("High"), so "GpoAsStarted"
// below expects SetGPOControl with {1, 1, 1, 1}.
const ChoiceList kIOLists[] = {
    {IDC_COMBO_GPO1, {L"Low", L"High"}, 1},
    {IDC_COMBO_GPO2, {L"Low", L"High"}, 1},
    {IDC_COMBO_GPO3, {L"Low", L"High"}, 1},
    {IDC_COMBO_GPO4, {L"Low", L"High"}, 1},
    {IDC_COMBO_WAKE_ON_LAN, {L"Disable", L"Enable"}, 0},
    {IDC_COMBO_EXTERNAL_12V, {L"Disable", L"Enable"}, 1},
    {IDC_COMBO_PROGRAM_LED, {L"LED OFF", L"LED ON"}, 0},
};

class IOPageTest : public PageTest
{
protected:
    // The 2 is the tab index of this page. SelectTab(2) in the hidden-page test brings it back
    // into view.
    IOPageTest() : PageTest(2, kIOOperations, {std::begin(kIOFields), std::end(kIOFields)}) {}
};
} // namespace

TEST_F(IOPageTest, ListsKeepTheirItemsInDeviceOrderAndFieldsStartEmpty)
{
    // Open without OpenOnPage leaves the page unshown, so no staged refresh starts and no device
    // call may appear.
    Open();
    ExpectLists(kIOLists);
    for (int id : kIOFields)
        EXPECT_EQ(ControlText(Page(), id), L"") << "field " << id;
    EXPECT_THAT(PageCallNames(), IsEmpty());
}

TEST_F(IOPageTest, StagedRefreshReadsOncePerTickThenPollsInputsAndOutputsInTurn)
{
    // Each answer must be in place before OpenOnPage, because the staged refresh begins on the
    // first tick after the page is shown. Values of 1 show as "High" or "Enable" and 0 as "Low" or
    // "Disable", as the expected fields below bear out.
    device.Answer("GetGPOStatus", 1, {1, 0, 1, 0});
    device.Answer("GetGPIStatus", 1, {0, 1, 0, 0, 1});
    device.Answer("GetWakeOnLanStatus", 1, {1});
    device.Answer("GetExternal12VStatus", 1, {0});
    device.Answer("GetProgramLEDStatus", 1, {1});
    OpenOnPage();
    // The poll begins 100 ms after the last staged read, then reads every 200 ms; an even count
    // (as at program start) reads the inputs.
    const int count = CIOPage::s_nLivePollCount;
    // Parity picks the first poll read. With a count of 6, the read at +100 ms is GetGPIStatus and
    // the one at +200 ms is GetGPOStatus.
    const char* even = count % 2 == 0 ? "GetGPIStatus" : "GetGPOStatus";
    const char* odd = count % 2 == 0 ? "GetGPOStatus" : "GetGPIStatus";
    const FieldTexts outputs = {{IDC_EDIT_GPO1, L"High"},
                                {IDC_EDIT_GPO2, L"Low"},
                                {IDC_EDIT_GPO3, L"High"},
                                {IDC_EDIT_GPO4, L"Low"}};
    const FieldTexts inputs = {{IDC_EDIT_GPI1, L"Low"},
                               {IDC_EDIT_GPI2, L"High"},
                               {IDC_EDIT_GPI3, L"Low"},
                               {IDC_EDIT_GPI4, L"Low"},
                               {IDC_EDIT_GPI5, L"High"}};
    // The first staged read comes 10 ms after the page is shown, and each following staged read
    // comes 100 ms after the one before. The two rows without field texts check only which
    // operation is called.
    CheckSchedule({
        {10, "GetGPOStatus", outputs},
        {100, "GetGPIStatus", inputs},
        {100, "GetWakeOnLanStatus", {{IDC_EDIT_WAKE_ON_LAN, L"Enable"}}},
        {100, "GetExternal12VStatus", {{IDC_EDIT_EXTERNAL_12V, L"Disable"}}},
        {100, "GetProgramLEDStatus", {{IDC_EDIT_PROGRAM_LED, L"LED ON"}}},
        {100, even},
        {200, odd},
    });
    // Timer 1 drives the staged refresh and is gone once the fifth read is done. Timer 2 drives
    // the live poll and stays armed.
    EXPECT_FALSE(seams.timers.IsArmed(Page().m_hWnd, 1));
    EXPECT_TRUE(seams.timers.IsArmed(Page().m_hWnd, 2));
    // Each poll tick adds one to the count, so the two poll reads in the schedule give count + 2.
    EXPECT_EQ(CIOPage::s_nLivePollCount, count + 2);

    // Timers of other ids read nothing.
    device.ClearCalls();
    ::SendMessageW(Page().m_hWnd, WM_TIMER, 3, 0);
    EXPECT_THAT(PageCallNames(), IsEmpty());
    EXPECT_EQ(CIOPage::s_nLivePollCount, count + 2);
}

TEST_F(IOPageTest, HiddenPageReadsNothingAndItsCountStandsStill)
{
    device.Answer("GetWakeOnLanStatus", 1, {1});
    device.Answer("GetProgramLEDStatus", 1, {1});
    OpenOnPage();
    // The staged refresh is finished first, so that afterwards only the poll timer can make calls.
    FinishStagedRefresh();

    // Page 1 polls with a count of its own while it is shown; "Module" polls nothing.
    for (int tab : {0, 3})
    {
        SelectTab(tab);
        // Both counts are read inside the loop because tab 0 moves the System1 count while the I/O
        // count must stay as it is.
        const int count = CIOPage::s_nLivePollCount;
        const int page1Count = CSystem1Page::s_nLivePollCount;
        device.ClearCalls();
        Advance(1000);
        EXPECT_THAT(PageCallNames(), IsEmpty()) << "tab " << tab;
        EXPECT_EQ(CIOPage::s_nLivePollCount, count) << "tab " << tab;
        // On tab 0 the System1 page polls with its own counter. On tab 3 no page polls, so neither
        // count moves.
        if (tab == 0)
            EXPECT_GT(CSystem1Page::s_nLivePollCount, page1Count);
        else
            EXPECT_EQ(CSystem1Page::s_nLivePollCount, page1Count);
        // The poll timer stays armed while the page is hidden; it simply reads nothing on its
        // ticks.
        EXPECT_TRUE(seams.timers.IsArmed(Page().m_hWnd, 2)) << "tab " << tab;
    }

    // Shown again: no new staged refresh, and the poll goes on where its count stands.
    const int count = CIOPage::s_nLivePollCount;
    const int page1Count = CSystem1Page::s_nLivePollCount;
    SelectTab(2);
    // Coming back to the page does not arm timer 1 again, so no second staged refresh runs.
    EXPECT_FALSE(seams.timers.IsArmed(Page().m_hWnd, 1));
    device.ClearCalls();
    Advance(200);
    // One 200 ms tick after returning gives exactly one poll read, and parity from the stored
    // count chooses which one.
    EXPECT_THAT(PageCallNames(), ElementsAre(count % 2 == 0 ? "GetGPIStatus" : "GetGPOStatus"));
    EXPECT_EQ(CIOPage::s_nLivePollCount, count + 1);
    EXPECT_EQ(CSystem1Page::s_nLivePollCount, page1Count);
    // These values come from the staged refresh earlier in the test. The poll leaves them
    // unchanged because it reads only GPO and GPI.
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_WAKE_ON_LAN), L"Enable");
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_PROGRAM_LED), L"LED ON");
}

namespace
{
class IOReadTest : public IOPageTest, public ::testing::WithParamInterface<ReadCase>
{
};
} // namespace

TEST_P(IOReadTest, ReadWritesOnlyItsOwnFields)
{
    // CheckRead runs one read and checks that only the fields named in the case change.
    CheckRead(GetParam());
}

// The second value counts from 0 to 4 in the same order as the staged reads. Any result other than
// 1 (0, -1 or 2) puts "?" in every field of that read. A value of 0 shows "Low", 1 shows "High",
// and any other value (2, 7, 5 or -1) shows "Undefined". In "WakeOnLanWritesNothing" a success
// with no values shows "Disable", just as a value of 0 would.
INSTANTIATE_TEST_SUITE_P(
    Reads, IOReadTest,
    ::testing::Values(
        ReadCase{"GpoEachPinByItself",
                 0,
                 "GetGPOStatus",
                 1,
                 {0, 1, 2, 1},
                 {{IDC_EDIT_GPO1, L"Low"},
                  {IDC_EDIT_GPO2, L"High"},
                  {IDC_EDIT_GPO3, L"Undefined"},
                  {IDC_EDIT_GPO4, L"High"}}},
        ReadCase{"GpoFails",
                 0,
                 "GetGPOStatus",
                 0,
                 {1, 1, 1, 1},
                 {{IDC_EDIT_GPO1, L"?"},
                  {IDC_EDIT_GPO2, L"?"},
                  {IDC_EDIT_GPO3, L"?"},
                  {IDC_EDIT_GPO4, L"?"}}},
        ReadCase{"GpiThirdPinUndefined",
                 1,
                 "GetGPIStatus",
                 1,
                 {0, 1, 7, 1, 0},
                 {{IDC_EDIT_GPI1, L"Low"},
                  {IDC_EDIT_GPI2, L"High"},
                  {IDC_EDIT_GPI3, L"Undefined"},
                  {IDC_EDIT_GPI4, L"High"},
                  {IDC_EDIT_GPI5, L"Low"}}},
        ReadCase{"GpiNegativeAndFifthPin",
                 1,
                 "GetGPIStatus",
                 1,
                 {-1, 0, 0, 0, 1},
                 {{IDC_EDIT_GPI1, L"Undefined"},
                  {IDC_EDIT_GPI2, L"Low"},
                  {IDC_EDIT_GPI3, L"Low"},
                  {IDC_EDIT_GPI4, L"Low"},
                  {IDC_EDIT_GPI5, L"High"}}},
        ReadCase{"GpiFails",
                 1,
                 "GetGPIStatus",
                 -1,
                 {},
                 {{IDC_EDIT_GPI1, L"?"},
                  {IDC_EDIT_GPI2, L"?"},
                  {IDC_EDIT_GPI3, L"?"},
                  {IDC_EDIT_GPI4, L"?"},
                  {IDC_EDIT_GPI5, L"?"}}},
        ReadCase{"WakeOnLanEnabled",
                 2,
                 "GetWakeOnLanStatus",
                 1,
                 {1},
                 {{IDC_EDIT_WAKE_ON_LAN, L"Enable"}}},
        ReadCase{"WakeOnLanWritesNothing",
                 2,
                 "GetWakeOnLanStatus",
                 1,
                 {},
                 {{IDC_EDIT_WAKE_ON_LAN, L"Disable"}}},
        ReadCase{"WakeOnLanFailsWithTwo",
                 2,
                 "GetWakeOnLanStatus",
                 2,
                 {1},
                 {{IDC_EDIT_WAKE_ON_LAN, L"?"}}},
        ReadCase{"External12VDisabled",
                 3,
                 "GetExternal12VStatus",
                 1,
                 {0},
                 {{IDC_EDIT_EXTERNAL_12V, L"Disable"}}},
        ReadCase{"External12VUndefined",
                 3,
                 "GetExternal12VStatus",
                 1,
                 {2},
                 {{IDC_EDIT_EXTERNAL_12V, L"Undefined"}}},
        ReadCase{
            "External12VFails", 3, "GetExternal12VStatus", 0, {1}, {{IDC_EDIT_EXTERNAL_12V, L"?"}}},
        ReadCase{
            "ProgramLEDOn", 4, "GetProgramLEDStatus", 1, {1}, {{IDC_EDIT_PROGRAM_LED, L"LED ON"}}},
        ReadCase{"ProgramLEDOff",
                 4,
                 "GetProgramLEDStatus",
                 1,
                 {0},
                 {{IDC_EDIT_PROGRAM_LED, L"LED OFF"}}},
        ReadCase{"ProgramLEDUndefined",
                 4,
                 "GetProgramLEDStatus",
                 1,
                 {5},
                 {{IDC_EDIT_PROGRAM_LED, L"Undefined"}}},
        ReadCase{
            "ProgramLEDFails", 4, "GetProgramLEDStatus", 0, {1}, {{IDC_EDIT_PROGRAM_LED, L"?"}}}),
    [](const auto& info) { return info.param.label; });

namespace
{
class IOSetTest : public IOPageTest, public ::testing::WithParamInterface<SetCase>
{
};
} // namespace

TEST_P(IOSetTest, SetPassesTheListIndexesAndReportsInTheStatusLine)
{
    // CheckSet takes kIOLists so that it can start from each list's first selection before
    // applying the changes in the case.
    CheckSet(GetParam(), kIOLists);
}

// A Set passes the list indexes as they are; an emptied list passes -1, as in GPO4 and
// "External12VNoSelection". Any result other than 1 (0, 2 or -1) writes the "Failed!!!" status.
// "GpoRereadFails" shows that the status line follows the Set alone: it reports success while the
// re-read after it fills the fields with "?".
INSTANTIATE_TEST_SUITE_P(
    Sets, IOSetTest,
    ::testing::Values(SetCase{"GpoAsStarted",
                              IDC_BUTTON_SET_GPO,
                              {},
                              "SetGPOControl",
                              1,
                              {1, 1, 1, 1},
                              L"Set GPO Success.",
                              "GetGPOStatus",
                              1,
                              {0, 1, 0, 1},
                              {{IDC_EDIT_GPO1, L"Low"},
                               {IDC_EDIT_GPO2, L"High"},
                               {IDC_EDIT_GPO3, L"Low"},
                               {IDC_EDIT_GPO4, L"High"}}},
                      SetCase{"GpoChangedFails",
                              IDC_BUTTON_SET_GPO,
                              {{IDC_COMBO_GPO1, 0}, {IDC_COMBO_GPO3, 0}, {IDC_COMBO_GPO4, -1}},
                              "SetGPOControl",
                              0,
                              {0, 1, 0, -1},
                              L"Set GPO Failed!!!",
                              "GetGPOStatus",
                              1,
                              {},
                              {}},
                      SetCase{"GpoRereadFails",
                              IDC_BUTTON_SET_GPO,
                              {{IDC_COMBO_GPO2, 0}},
                              "SetGPOControl",
                              1,
                              {1, 0, 1, 1},
                              L"Set GPO Success.",
                              "GetGPOStatus",
                              0,
                              {},
                              {{IDC_EDIT_GPO1, L"?"},
                               {IDC_EDIT_GPO2, L"?"},
                               {IDC_EDIT_GPO3, L"?"},
                               {IDC_EDIT_GPO4, L"?"}}},
                      SetCase{"WakeOnLanAsStarted",
                              IDC_BUTTON_SET_WAKE_ON_LAN,
                              {},
                              "SetWakeOnLanControl",
                              1,
                              {0},
                              L"Set Wake On Lan Success.",
                              "GetWakeOnLanStatus",
                              1,
                              {1},
                              {{IDC_EDIT_WAKE_ON_LAN, L"Enable"}}},
                      SetCase{"WakeOnLanChangedFails",
                              IDC_BUTTON_SET_WAKE_ON_LAN,
                              {{IDC_COMBO_WAKE_ON_LAN, 1}},
                              "SetWakeOnLanControl",
                              2,
                              {1},
                              L"Set Wake On Lan Failed!!!",
                              "GetWakeOnLanStatus",
                              1,
                              {},
                              {}},
                      SetCase{"ProgramLEDAsStarted",
                              IDC_BUTTON_SET_PROGRAM_LED,
                              {},
                              "SetProgramLEDControl",
                              1,
                              {0},
                              L"Set Program LED Control Success.",
                              "GetProgramLEDStatus",
                              1,
                              {1},
                              {{IDC_EDIT_PROGRAM_LED, L"LED ON"}}},
                      SetCase{"ProgramLEDChangedFails",
                              IDC_BUTTON_SET_PROGRAM_LED,
                              {{IDC_COMBO_PROGRAM_LED, 1}},
                              "SetProgramLEDControl",
                              -1,
                              {1},
                              L"Set Program LED Control Failed!!!",
                              "GetProgramLEDStatus",
                              1,
                              {},
                              {}},
                      SetCase{"External12VAsStarted",
                              IDC_BUTTON_SET_EXTERNAL_12V,
                              {},
                              "SetExternal12VControl",
                              1,
                              {1},
                              L"Set External 12V Control Success.",
                              "GetExternal12VStatus",
                              1,
                              {0},
                              {{IDC_EDIT_EXTERNAL_12V, L"Disable"}}},
                      SetCase{"External12VChangedFails",
                              IDC_BUTTON_SET_EXTERNAL_12V,
                              {{IDC_COMBO_EXTERNAL_12V, 0}},
                              "SetExternal12VControl",
                              0,
                              {0},
                              L"Set External 12V Control Failed!!!",
                              "GetExternal12VStatus",
                              1,
                              {},
                              {}},
                      SetCase{"External12VNoSelection",
                              IDC_BUTTON_SET_EXTERNAL_12V,
                              {{IDC_COMBO_EXTERNAL_12V, -1}},
                              "SetExternal12VControl",
                              1,
                              {-1},
                              L"Set External 12V Control Success.",
                              "GetExternal12VStatus",
                              1,
                              {7},
                              {{IDC_EDIT_EXTERNAL_12V, L"Undefined"}}}),
    [](const auto& info) { return info.param.label; });

TEST_F(IOPageTest, SetDuringTheStagedRefreshRunsBetweenTicksAndTheLaterWriteStands)
{
    // These standing answers serve the staged reads. The AnswerOnce calls below affect only the
    // first read that follows each one, which is the re-read done by the Set.
    device.Answer("GetWakeOnLanStatus", 1, {1});
    device.Answer("GetExternal12VStatus", 1, {1});
    OpenOnPage();
    Advance(10);  // outputs
    Advance(100); // inputs

    // Before the staged Wake-on-LAN read: that read comes later and stands.
    device.AnswerOnce("GetWakeOnLanStatus", 1, {0});
    // Clicking Set between ticks runs the Set and its re-read at once, without waiting for the
    // next staged tick.
    Click(Page(), IDC_BUTTON_SET_WAKE_ON_LAN);
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_WAKE_ON_LAN), L"Disable");
    // This tick is the staged Wake-on-LAN read. It uses the standing answer {1}, so the earlier
    // "Disable" from the Set is overwritten.
    Advance(100);
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_WAKE_ON_LAN), L"Enable");

    // After the staged external 12 V read: the Set's re-read comes later and stands.
    Advance(100);
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_EXTERNAL_12V), L"Enable");
    device.AnswerOnce("GetExternal12VStatus", 1, {0});
    // The staged external 12 V read has already run. The Set's re-read with {0} therefore comes
    // later and stands.
    Click(Page(), IDC_BUTTON_SET_EXTERNAL_12V);
    // This tick is the staged program LED read, which leaves the external 12 V field untouched.
    Advance(100);
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_EXTERNAL_12V), L"Disable");

    // The call order proves that each Set with its re-read falls between two staged reads and
    // never replaces one. GetWakeOnLanStatus appears twice: first as the Set's re-read, then as
    // the staged read.
    EXPECT_THAT(PageCallNames(), ElementsAre("GetGPOStatus", "GetGPIStatus", "SetWakeOnLanControl",
                                             "GetWakeOnLanStatus", "GetWakeOnLanStatus",
                                             "GetExternal12VStatus", "SetExternal12VControl",
                                             "GetExternal12VStatus", "GetProgramLEDStatus"));
    // The status line shows the most recent Set.
    EXPECT_EQ(Status(), L"Set External 12V Control Success.");
}
