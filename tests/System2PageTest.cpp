// The "System 2" page: its lists, its staged refresh, its texts and its three Set commands.
#include "tests/support/PageFixture.h"

#include <climits>
#include <iterator>
#include <set>
#include <string>
#include <utility>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
// The device operations these tests deal with. The fixture receives them together with tab index 1
// and the page's field ids.
const std::set<std::string> kSystem2Operations = {
    "GetDelayTimeOption", "SetDelayTimeOption", "GetRTCStatus", "SetRTCControl",
    "GetAlarmTimer",      "SetAlarmTimer",      "SetRTCTimer",
};

// The eight read-only fields, in the same order as the lists below. Entry i of each array belongs
// to the same setting: the field shows what the device reports, and the list holds what a Set
// sends.
const int kSystem2Fields[] = {IDC_EDIT_POWER_OFF_DELAY, IDC_EDIT_POWER_ON_DELAY,
                              IDC_EDIT_DELAY_OFF_TIME,  IDC_EDIT_DELAY_ON_TIME,
                              IDC_EDIT_RTC_WAKE_UP,     IDC_EDIT_ALARM_HOUR,
                              IDC_EDIT_ALARM_MIN,       IDC_EDIT_ALARM_SEC};

const int kSystem2Lists[] = {IDC_COMBO_POWER_OFF_DELAY, IDC_COMBO_POWER_ON_DELAY,
                             IDC_COMBO_DELAY_OFF_TIME,  IDC_COMBO_DELAY_ON_TIME,
                             IDC_COMBO_RTC_WAKE_UP,     IDC_COMBO_ALARM_HOUR,
                             IDC_COMBO_ALARM_MIN,       IDC_COMBO_ALARM_SEC};

// Builds the decimal texts "0" up to nCount-1, which are the items of the alarm lists. Numbers(24)
// gives 24 texts ending in "23"; a count of zero or less gives an empty vector.
std::vector<std::wstring> Numbers(int nCount)
{
    std::vector<std::wstring> numbers;
    for (int i = 0; i < nCount; ++i)
        numbers.push_back(std::to_wstring(i));
    return numbers;
}

using Selections = std::vector<std::pair<int, int>>; // list id, item index

// Fixture for the page at tab index 1. The helpers below reach that page's controls and timers
// through the dialog's m_dlgTab2.
class System2PageTest : public PageTest
{
protected:
    System2PageTest()
        : PageTest(1, kSystem2Operations, {std::begin(kSystem2Fields), std::end(kSystem2Fields)})
    {
    }

    CSystem2Page& System2() { return dlg->m_dlgTab2; }
    std::wstring Field(int nID) { return ControlText(System2(), nID); }
    // Asks the timer seam whether timer nIDEvent is set on the page's own window. Ids 1 and 2 are
    // the ones the tests require to be unset once the refresh is over.
    bool IsArmed(UINT_PTR nIDEvent) { return seams.timers.IsArmed(System2().m_hWnd, nIDEvent); }

    // Opens the window and shows "System 2" with its staged refresh done.
    void OpenOnSystem2()
    {
        // Opening alone reads nothing, as the first test shows. The reads start once tab 1 is
        // chosen, which is why finishing the staged refresh comes last.
        Open();
        SelectTab(1);
        FinishStagedRefresh();
    }
};
} // namespace

TEST_F(System2PageTest, InitialisationFillsTheListsInDeviceOrderAndReadsNothing)
{
    Open();
    // Creating the page makes no device call, and every field stays empty until the tab is shown.
    EXPECT_THAT(PageCalls(), IsEmpty());
    for (int id : kSystem2Fields)
        EXPECT_EQ(Field(id), L"") << id;

    // Three lists share these two items. The others hold the time tables or the Numbers texts, and
    // every list starts on its first item.
    const std::vector<std::wstring> enable = {L"Disable", L"Enable"};
    const std::pair<int, std::vector<std::wstring>> lists[] = {
        {IDC_COMBO_POWER_OFF_DELAY, enable},
        {IDC_COMBO_POWER_ON_DELAY, enable},
        {IDC_COMBO_DELAY_OFF_TIME,
         {L"20 Sec", L"1 Min", L"5 Mins", L"10 Mins", L"30 Mins", L"1 Hour", L"6 Hours",
          L"18 Hours"}},
        {IDC_COMBO_DELAY_ON_TIME,
         {L"10 Sec", L"30 Sec", L"1 Min", L"5 Mins", L"10 Mins", L"15 Mins", L"30 Mins",
          L"1 Hour"}},
        {IDC_COMBO_RTC_WAKE_UP, enable},
        {IDC_COMBO_ALARM_HOUR, Numbers(24)},
        {IDC_COMBO_ALARM_MIN, Numbers(60)},
        {IDC_COMBO_ALARM_SEC, Numbers(60)},
    };
    // For each list the items must match in order, item 0 must be selected, and the list's own
    // text must be that item.
    for (const auto& [id, items] : lists)
    {
        EXPECT_THAT(ComboItems(System2(), id), ElementsAreArray(items)) << id;
        EXPECT_EQ(Selection(System2(), id), 0) << id;
        EXPECT_EQ(ControlText(System2(), id), items[0]) << id;
    }
}

TEST_F(System2PageTest, StagedRefreshReadsThreeGroups50msApartThenStops)
{
    // This answer traces to the texts below. Off time 1 picks "1 Min" from the off-time table. On
    // time 2 picks "1 Min" from the on-time table ("10 Sec", "30 Sec", "1 Min"). Then 1 reads as
    // Enable and 0 as Disable.
    device.Answer("GetDelayTimeOption", 1, {1, 2, 1, 0});
    device.Answer("GetRTCStatus", 1, {1});
    device.Answer("GetAlarmTimer", 1, {7, 5, 0});
    Open();
    // Drops the calls made while opening, so the schedule counts only what choosing the tab
    // starts.
    device.ClearCalls();
    SelectTab(1);

    // Each entry gives the wait in ms, the operation and the texts it leaves. The first read comes
    // 10 ms after the tab is chosen, and each later read 50 ms after the one before.
    CheckSchedule({
        {10,
         "GetDelayTimeOption",
         {{IDC_EDIT_DELAY_OFF_TIME, L"1 Min"},
          {IDC_EDIT_DELAY_ON_TIME, L"1 Min"},
          {IDC_EDIT_POWER_OFF_DELAY, L"Enable"},
          {IDC_EDIT_POWER_ON_DELAY, L"Disable"}}},
        {50, "GetRTCStatus", {{IDC_EDIT_RTC_WAKE_UP, L"Enable"}}},
        {50,
         "GetAlarmTimer",
         {{IDC_EDIT_ALARM_HOUR, L"7"}, {IDC_EDIT_ALARM_MIN, L"5"}, {IDC_EDIT_ALARM_SEC, L"0"}}},
    });
    // Two more seconds with no call and neither timer set show that the schedule ends after its
    // third read.
    Advance(2000);
    EXPECT_THAT(PageCallNames(), IsEmpty());
    EXPECT_FALSE(IsArmed(1));
    EXPECT_FALSE(IsArmed(2));
}

TEST_F(System2PageTest, HiddenPageFinishesItsRefreshAndLaterShowingsReadNothing)
{
    Open();
    device.ClearCalls();
    SelectTab(1);
    // Lets the first read happen before another tab hides the page.
    Advance(10);
    SelectTab(0);
    // The remaining two reads still come while the page is hidden.
    Advance(500);
    EXPECT_THAT(PageCallNames(),
                ElementsAre("GetDelayTimeOption", "GetRTCStatus", "GetAlarmTimer"));

    device.ClearCalls();
    // Showing the page again, directly or after tab 2, starts no new refresh. Across these
    // showings the groups are read once.
    for (int tab : {1, 2, 1})
    {
        SelectTab(tab);
        Advance(1000);
    }
    EXPECT_THAT(PageCallNames(), IsEmpty());
    EXPECT_FALSE(IsArmed(1));
}

TEST_F(System2PageTest, StrayTimerTicksReadNothing)
{
    Open();
    SelectTab(1);
    // Lets the first read happen, so the ticks below fall between it and the second read.
    Advance(10);
    device.ClearCalls();
    // The page has no live poll: timer 2 is as foreign to it as any other id.
    for (WPARAM id : {WPARAM(0), WPARAM(2), WPARAM(3)})
    {
        ::SendMessageW(System2().m_hWnd, WM_TIMER, id, 0);
        EXPECT_THAT(PageCallNames(), IsEmpty()) << "timer " << id;
    }
    // The second read still comes on time, so the stray ticks neither ran a step nor moved the
    // schedule.
    Advance(50);
    EXPECT_THAT(PageCallNames(), ElementsAre("GetRTCStatus"));

    // Once the schedule is over, even a timer-1 tick reads nothing and arms nothing.
    FinishStagedRefresh();
    device.ClearCalls();
    for (WPARAM id : {WPARAM(1), WPARAM(2), WPARAM(3)})
    {
        ::SendMessageW(System2().m_hWnd, WM_TIMER, id, 0);
        EXPECT_THAT(PageCallNames(), IsEmpty()) << "timer " << id;
    }
    EXPECT_FALSE(IsArmed(1));
    EXPECT_FALSE(IsArmed(2));
}

namespace
{
// One read case: operation is answered with result and outputs, and expected holds the field texts
// that answer must produce. The label names the case.
struct FieldCase
{
    const char* label;
    const char* operation;
    int result;
    std::vector<int> outputs;
    FieldTexts expected;
};

// Lets googletest print a case by its label in failure messages.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.label;
}

class System2FieldTest : public System2PageTest, public ::testing::WithParamInterface<FieldCase>
{
};

// GetDelayTimeOption reports delay-off time, delay-on time, power-off enable, power-on enable.
FieldTexts Delay(const wchar_t* offTime, const wchar_t* onTime, const wchar_t* offEnable,
                 const wchar_t* onEnable)
{
    // The entries follow the order in which GetDelayTimeOption reports its four outputs.
    return {{IDC_EDIT_DELAY_OFF_TIME, offTime},
            {IDC_EDIT_DELAY_ON_TIME, onTime},
            {IDC_EDIT_POWER_OFF_DELAY, offEnable},
            {IDC_EDIT_POWER_ON_DELAY, onEnable}};
}

FieldTexts Alarm(const wchar_t* hour, const wchar_t* minute, const wchar_t* second)
{
    return {
        {IDC_EDIT_ALARM_HOUR, hour}, {IDC_EDIT_ALARM_MIN, minute}, {IDC_EDIT_ALARM_SEC, second}};
}
} // namespace

TEST_P(System2FieldTest, ReadShowsItsTextsAndMovesNoList)
{
    const FieldCase& c = GetParam();
    // The answer is set before opening, so the group's first read receives it.
    device.Answer(c.operation, c.result, c.outputs);
    Open();
    // The status line is saved before the tab is chosen. It is written back after the tab empties
    // it, so the final check catches any text a read writes there.
    const std::wstring status = Status();
    SelectTab(1);
    // Choosing the tab empties the status line; a read writes nothing there.
    dlg->m_editStatus.SetWindowText(status.c_str());
    FinishStagedRefresh();
    for (const auto& [id, text] : c.expected)
        EXPECT_EQ(Field(id), text) << id;
    // A read fills the fields but leaves every list on its first item.
    for (int id : kSystem2Lists)
    {
        EXPECT_EQ(Selection(System2(), id), 0) << id;
        EXPECT_EQ(ControlText(System2(), id), ComboItems(System2(), id)[0]) << id;
    }
    EXPECT_EQ(Status(), status);
    // No message box is shown for a read, including one that fails.
    EXPECT_TRUE(seams.boxes.boxes.empty());
}

// Result 1 is a success. Results 0, -1 and 2 in these cases leave "?" in every field of the group.
// An index past either time table's eight entries, such as 8, gives "Undefined", and so does an
// enable value other than 0 or 1. Alarm values are printed as decimals with no range check, down
// to "-2147483648".
INSTANTIATE_TEST_SUITE_P(
    Texts, System2FieldTest,
    ::testing::Values(
        // The lists keep "20 Sec" and "10 Sec" while the fields say "sec".
        FieldCase{"Delay0010",
                  "GetDelayTimeOption",
                  1,
                  {0, 0, 1, 0},
                  Delay(L"20 sec", L"10 sec", L"Enable", L"Disable")},
        FieldCase{"Delay1101",
                  "GetDelayTimeOption",
                  1,
                  {1, 1, 0, 1},
                  Delay(L"1 Min", L"30 sec", L"Disable", L"Enable")},
        FieldCase{"Delay2211",
                  "GetDelayTimeOption",
                  1,
                  {2, 2, 1, 1},
                  Delay(L"5 Mins", L"1 Min", L"Enable", L"Enable")},
        FieldCase{"Delay3300",
                  "GetDelayTimeOption",
                  1,
                  {3, 3, 0, 0},
                  Delay(L"10 Mins", L"5 Mins", L"Disable", L"Disable")},
        FieldCase{"Delay4400",
                  "GetDelayTimeOption",
                  1,
                  {4, 4, 0, 0},
                  Delay(L"30 Mins", L"10 Mins", L"Disable", L"Disable")},
        FieldCase{"Delay5500",
                  "GetDelayTimeOption",
                  1,
                  {5, 5, 0, 0},
                  Delay(L"1 Hour", L"15 Mins", L"Disable", L"Disable")},
        FieldCase{"Delay6600",
                  "GetDelayTimeOption",
                  1,
                  {6, 6, 0, 0},
                  Delay(L"6 Hours", L"30 Mins", L"Disable", L"Disable")},
        FieldCase{"Delay7700",
                  "GetDelayTimeOption",
                  1,
                  {7, 7, 0, 0},
                  Delay(L"18 Hours", L"1 Hour", L"Disable", L"Disable")},
        FieldCase{"DelayOnTime8",
                  "GetDelayTimeOption",
                  1,
                  {0, 8, 1, 0},
                  Delay(L"20 sec", L"Undefined", L"Enable", L"Disable")},
        FieldCase{"DelayOutsideTables",
                  "GetDelayTimeOption",
                  1,
                  {-1, INT_MIN, 4, INT_MAX},
                  Delay(L"Undefined", L"Undefined", L"Undefined", L"Undefined")},
        FieldCase{"DelayOutsideTablesToo",
                  "GetDelayTimeOption",
                  1,
                  {8, INT_MAX, -1, INT_MIN},
                  Delay(L"Undefined", L"Undefined", L"Undefined", L"Undefined")},
        FieldCase{
            "DelayFails", "GetDelayTimeOption", 0, {1, 1, 1, 1}, Delay(L"?", L"?", L"?", L"?")},
        FieldCase{"RtcDisable", "GetRTCStatus", 1, {0}, {{IDC_EDIT_RTC_WAKE_UP, L"Disable"}}},
        FieldCase{"RtcEnable", "GetRTCStatus", 1, {1}, {{IDC_EDIT_RTC_WAKE_UP, L"Enable"}}},
        FieldCase{"Rtc4", "GetRTCStatus", 1, {4}, {{IDC_EDIT_RTC_WAKE_UP, L"Undefined"}}},
        FieldCase{"RtcMinusOne", "GetRTCStatus", 1, {-1}, {{IDC_EDIT_RTC_WAKE_UP, L"Undefined"}}},
        FieldCase{"Rtc8", "GetRTCStatus", 1, {8}, {{IDC_EDIT_RTC_WAKE_UP, L"Undefined"}}},
        FieldCase{
            "RtcIntMin", "GetRTCStatus", 1, {INT_MIN}, {{IDC_EDIT_RTC_WAKE_UP, L"Undefined"}}},
        FieldCase{
            "RtcIntMax", "GetRTCStatus", 1, {INT_MAX}, {{IDC_EDIT_RTC_WAKE_UP, L"Undefined"}}},
        FieldCase{"RtcFailsWithMinusOne", "GetRTCStatus", -1, {1}, {{IDC_EDIT_RTC_WAKE_UP, L"?"}}},
        FieldCase{"Alarm750", "GetAlarmTimer", 1, {7, 5, 0}, Alarm(L"7", L"5", L"0")},
        FieldCase{"Alarm235959", "GetAlarmTimer", 1, {23, 59, 59}, Alarm(L"23", L"59", L"59")},
        FieldCase{"AlarmUnchecked",
                  "GetAlarmTimer",
                  1,
                  {99, -1, INT_MIN},
                  Alarm(L"99", L"-1", L"-2147483648")},
        FieldCase{
            "AlarmIntMax", "GetAlarmTimer", 1, {INT_MAX, 0, 9}, Alarm(L"2147483647", L"0", L"9")},
        FieldCase{"AlarmFailsWithTwo", "GetAlarmTimer", 2, {7, 5, 0}, Alarm(L"?", L"?", L"?")}),
    [](const auto& info) { return info.param.label; });

namespace
{
// The page's lists as CheckSet expects to find them: their items, and item 0 as the starting
// selection of each.
const ChoiceList kSystem2ChoiceLists[] = {
    {IDC_COMBO_POWER_OFF_DELAY, {L"Disable", L"Enable"}, 0},
    {IDC_COMBO_POWER_ON_DELAY, {L"Disable", L"Enable"}, 0},
    {IDC_COMBO_DELAY_OFF_TIME,
     {L"20 Sec", L"1 Min", L"5 Mins", L"10 Mins", L"30 Mins", L"1 Hour", L"6 Hours", L"18 Hours"},
     0},
    {IDC_COMBO_DELAY_ON_TIME,
     {L"10 Sec", L"30 Sec", L"1 Min", L"5 Mins", L"10 Mins", L"15 Mins", L"30 Mins", L"1 Hour"},
     0},
    {IDC_COMBO_RTC_WAKE_UP, {L"Disable", L"Enable"}, 0},
    {IDC_COMBO_ALARM_HOUR, Numbers(24), 0},
    {IDC_COMBO_ALARM_MIN, Numbers(60), 0},
    {IDC_COMBO_ALARM_SEC, Numbers(60), 0},
};

// Same page and fixture arguments as System2PageTest, but taking a SetCase parameter.
class System2SetTest : public PageTest, public ::testing::WithParamInterface<SetCase>
{
protected:
    System2SetTest()
        : PageTest(1, kSystem2Operations, {std::begin(kSystem2Fields), std::end(kSystem2Fields)})
    {
    }
};

// One Set button of the page: its call, its texts, and the group's re-read with what it then
// shows.
struct SetButton
{
    // The Set button that is clicked. The next fields are the call it makes and the status texts
    // for a result of 1 or for any other result.
    int button;
    const char* operation;
    const wchar_t* success;
    const wchar_t* failure;
    // The group read again after the Set, answered with rereadOutputs.
    const char* reread;
    std::vector<int> rereadOutputs;
    // The field texts after a re-read that succeeds, and those after a re-read that fails.
    FieldTexts shows;
    FieldTexts showsAfterAFailedRead;
    // Calls, with their inputs, that must come before operation. Only the wake-up timer has any.
    std::vector<std::pair<const char*, std::vector<int>>> before;
};

// Re-read outputs {5, 5, 1, 1} give "1 Hour" as item 5 of the off-time table and "15 Mins" as item
// 5 of the on-time table. This is the same answer the Set test gives GetDelayTimeOption.
const SetButton kDelay = {IDC_BUTTON_SET_DELAY_TIME_OPTION,
                          "SetDelayTimeOption",
                          L"Set Delay Time Option Success.",
                          L"Set Delay Time Option Failed!!!",
                          "GetDelayTimeOption",
                          {5, 5, 1, 1},
                          Delay(L"1 Hour", L"15 Mins", L"Enable", L"Enable"),
                          Delay(L"?", L"?", L"?", L"?"),
                          {}};
const SetButton kRtc = {IDC_BUTTON_SET_RTC_CONTROL,
                        "SetRTCControl",
                        L"Set RTC Control Success.",
                        L"Set RTC Control Failed!!!",
                        "GetRTCStatus",
                        {1},
                        {{IDC_EDIT_RTC_WAKE_UP, L"Enable"}},
                        {{IDC_EDIT_RTC_WAKE_UP, L"?"}},
                        {}};
// The device clock is set to the PC's time first: the fixture's 09:03:07.
const SetButton kWakeUp = {
    IDC_BUTTON_SET_WAKE_UP_TIMER, "SetAlarmTimer",         L"Set Alarm Timer Success.",
    L"Set Alarm Timer Failed!!!", "GetAlarmTimer",         {7, 5, 0},
    Alarm(L"7", L"5", L"0"),      Alarm(L"?", L"?", L"?"), {{"SetRTCTimer", {9, 3, 7}}}};

// Fills a SetCase from a button. A result of 1 expects the success text and any other result the
// failure text. A rereadResult of 1 expects the re-read texts and any other value the "?" texts.
// Press(kRtc, "RtcFails", ..., {1}, 2) therefore expects "Set RTC Control Failed!!!".
SetCase Press(const SetButton& set, const char* label, Selections choose, std::vector<int> passes,
              int result = 1, int rereadResult = 1)
{
    return {label,
            set.button,
            std::move(choose),
            set.operation,
            result,
            std::move(passes),
            result == 1 ? set.success : set.failure,
            set.reread,
            rereadResult,
            set.rereadOutputs,
            rereadResult == 1 ? set.shows : set.showsAfterAFailedRead,
            set.before};
}

// A clock that cannot be set stops the Set before the wake-up time is sent.
SetCase ClockFails(const char* label, int result)
{
    // The call checked is SetRTCTimer with the fixture clock's 9, 3, 7, and its failure text is
    // the status expected. No re-read outputs or texts are given.
    return {label,
            IDC_BUTTON_SET_WAKE_UP_TIMER,
            {{IDC_COMBO_ALARM_HOUR, 6}},
            "SetRTCTimer",
            result,
            {9, 3, 7},
            L"Set RTC Timer Failed!!!",
            "GetAlarmTimer",
            1,
            {},
            {}};
}
} // namespace

TEST_P(System2SetTest, SetPassesTheListIndexesReportsAndRereadsOnlyItsGroupAfterSuccess)
{
    // These answers match each button's rereadOutputs, so a successful re-read shows that button's
    // texts.
    device.Answer("GetDelayTimeOption", 1, {5, 5, 1, 1});
    device.Answer("GetRTCStatus", 1, {1});
    device.Answer("GetAlarmTimer", 1, {7, 5, 0});
    CheckSet(GetParam(), kSystem2ChoiceLists);
}

// passes lists the indexes each Set call receives, in the device's order. A selection of -1 is
// passed on as -1: in DelayNoSelection, off time and on enable become -1 in {-1, 0, 0, -1}.
// DelayLastItems picks off enable 1, on enable 1, off time 7 and on time 6, which gives {7, 1, 6,
// 1}.
INSTANTIATE_TEST_SUITE_P(
    Sets, System2SetTest,
    ::testing::Values(
        Press(kDelay, "DelayUntouched", {}, {0, 0, 0, 0}),
        // Off delay "Enable", on delay "Disable", off time "5 Mins", on time "15 Mins": the device
        // takes off time, off enable, on time, on enable.
        Press(kDelay, "DelayInDeviceOrder",
              {{IDC_COMBO_POWER_OFF_DELAY, 1},
               {IDC_COMBO_POWER_ON_DELAY, 0},
               {IDC_COMBO_DELAY_OFF_TIME, 2},
               {IDC_COMBO_DELAY_ON_TIME, 5}},
              {2, 1, 5, 0}),
        Press(kDelay, "DelayLastItems",
              {{IDC_COMBO_POWER_OFF_DELAY, 1},
               {IDC_COMBO_POWER_ON_DELAY, 1},
               {IDC_COMBO_DELAY_OFF_TIME, 7},
               {IDC_COMBO_DELAY_ON_TIME, 6}},
              {7, 1, 6, 1}),
        Press(kDelay, "DelayNoSelection",
              {{IDC_COMBO_DELAY_OFF_TIME, -1}, {IDC_COMBO_POWER_ON_DELAY, -1}}, {-1, 0, 0, -1}),
        Press(kDelay, "DelaySucceedsButTheRereadFails", {{IDC_COMBO_POWER_OFF_DELAY, 1}},
              {0, 1, 0, 0}, 1, 0),
        Press(kDelay, "DelayFails", {{IDC_COMBO_DELAY_OFF_TIME, 3}}, {3, 0, 0, 0}, 0),
        Press(kRtc, "RtcUntouched", {}, {0}),
        Press(kRtc, "RtcEnable", {{IDC_COMBO_RTC_WAKE_UP, 1}}, {1}),
        Press(kRtc, "RtcNoSelection", {{IDC_COMBO_RTC_WAKE_UP, -1}}, {-1}),
        Press(kRtc, "RtcSucceedsButTheRereadFails", {{IDC_COMBO_RTC_WAKE_UP, 1}}, {1}, 1, -1),
        Press(kRtc, "RtcFails", {{IDC_COMBO_RTC_WAKE_UP, 1}}, {1}, 2),
        Press(kWakeUp, "WakeUpAt063000",
              {{IDC_COMBO_ALARM_HOUR, 6}, {IDC_COMBO_ALARM_MIN, 30}, {IDC_COMBO_ALARM_SEC, 0}},
              {6, 30, 0}),
        Press(kWakeUp, "WakeUpUntouched", {}, {0, 0, 0}),
        Press(kWakeUp, "WakeUpLastItems",
              {{IDC_COMBO_ALARM_HOUR, 23}, {IDC_COMBO_ALARM_MIN, 59}, {IDC_COMBO_ALARM_SEC, 59}},
              {23, 59, 59}),
        Press(kWakeUp, "WakeUpNoSelection",
              {{IDC_COMBO_ALARM_HOUR, -1}, {IDC_COMBO_ALARM_MIN, -1}, {IDC_COMBO_ALARM_SEC, -1}},
              {-1, -1, -1}),
        Press(kWakeUp, "WakeUpSucceedsButTheRereadFails", {{IDC_COMBO_ALARM_MIN, 15}}, {0, 15, 0},
              1, 0),
        Press(kWakeUp, "AlarmTimerFails", {{IDC_COMBO_ALARM_HOUR, 6}}, {6, 0, 0}, 2),
        ClockFails("RtcTimerFailsAndStops", -1), ClockFails("RtcTimerFailsWithZeroAndStops", 0)),
    [](const auto& info) { return info.param.label; });

TEST_F(System2PageTest, WakeUpSetsTheDeviceClockToThePCsTimeOfDayFirst)
{
    OpenOnSystem2();
    // Includes midnight and 23:59:59. Each time's hour, minute and second must reach SetRTCTimer
    // unchanged.
    const WORD times[][3] = {{13, 5, 9}, {0, 0, 0}, {23, 59, 59}, {12, 0, 1}};
    for (const auto& time : times)
    {
        seams.clock.time.wHour = time[0];
        seams.clock.time.wMinute = time[1];
        seams.clock.time.wSecond = time[2];
        device.ClearCalls();
        Click(System2(), IDC_BUTTON_SET_WAKE_UP_TIMER);
        const std::vector<DeviceCall> calls = PageCalls();
        // Stops this test before calls[0] could be read from an empty vector.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].name, "SetRTCTimer");
        EXPECT_THAT(calls[0].inputs, ElementsAre(time[0], time[1], time[2]));
    }
}
