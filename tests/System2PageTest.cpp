// The "System 2" page: its lists, its staged refresh, its texts and its three Set commands.
#include "tests/support/MainWindowFixture.h"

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
const std::set<std::string> kSystem2Operations = {
    "GetDelayTimeOption", "SetDelayTimeOption", "GetRTCStatus", "SetRTCControl",
    "GetAlarmTimer",      "SetAlarmTimer",      "SetRTCTimer",
};

const int kSystem2Fields[] = {IDC_EDIT_POWER_OFF_DELAY, IDC_EDIT_POWER_ON_DELAY,
                              IDC_EDIT_DELAY_OFF_TIME,  IDC_EDIT_DELAY_ON_TIME,
                              IDC_EDIT_RTC_WAKE_UP,     IDC_EDIT_ALARM_HOUR,
                              IDC_EDIT_ALARM_MIN,       IDC_EDIT_ALARM_SEC};

const int kSystem2Lists[] = {IDC_COMBO_POWER_OFF_DELAY, IDC_COMBO_POWER_ON_DELAY,
                             IDC_COMBO_DELAY_OFF_TIME,  IDC_COMBO_DELAY_ON_TIME,
                             IDC_COMBO_RTC_WAKE_UP,     IDC_COMBO_ALARM_HOUR,
                             IDC_COMBO_ALARM_MIN,       IDC_COMBO_ALARM_SEC};

std::vector<std::wstring> Numbers(int nCount)
{
    std::vector<std::wstring> numbers;
    for (int i = 0; i < nCount; ++i)
        numbers.push_back(std::to_wstring(i));
    return numbers;
}

using Selections = std::vector<std::pair<int, int>>; // list id, item index
using FieldTexts = std::vector<std::pair<int, std::wstring>>;

class System2PageTest : public MainWindowTest
{
protected:
    CSystem2Page& Page() { return dlg->m_dlgTab2; }
    std::wstring Field(int nID) { return ControlText(Page(), nID); }
    bool IsArmed(UINT_PTR nIDEvent) { return seams.timers.IsArmed(Page().m_hWnd, nIDEvent); }

    // Opens the window and shows "System 2" with its staged refresh done.
    void OpenOnSystem2()
    {
        Open();
        SelectTab(1);
        FinishStagedRefresh();
    }

    std::vector<DeviceCall> PageCalls() const { return device.CallsOf(kSystem2Operations); }
    std::vector<std::string> PageCallNames() const
    {
        return device.CallNamesOf(kSystem2Operations);
    }
};
} // namespace

TEST_F(System2PageTest, InitialisationFillsTheListsInDeviceOrderAndReadsNothing)
{
    Open();
    EXPECT_THAT(PageCalls(), IsEmpty());
    for (int id : kSystem2Fields)
        EXPECT_EQ(Field(id), L"") << id;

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
    for (const auto& [id, items] : lists)
    {
        EXPECT_THAT(ComboItems(Page(), id), ElementsAreArray(items)) << id;
        EXPECT_EQ(Selection(Page(), id), 0) << id;
        EXPECT_EQ(ControlText(Page(), id), items[0]) << id;
    }
}

TEST_F(System2PageTest, StagedRefreshReadsThreeGroups50msApartThenStops)
{
    device.Answer("GetDelayTimeOption", 1, {1, 2, 1, 0});
    device.Answer("GetRTCStatus", 1, {1});
    device.Answer("GetAlarmTimer", 1, {7, 5, 0});
    Open();
    device.ClearCalls();
    SelectTab(1);

    const std::vector<int> groups[] = {
        {IDC_EDIT_DELAY_OFF_TIME, IDC_EDIT_DELAY_ON_TIME, IDC_EDIT_POWER_OFF_DELAY,
         IDC_EDIT_POWER_ON_DELAY},
        {IDC_EDIT_RTC_WAKE_UP},
        {IDC_EDIT_ALARM_HOUR, IDC_EDIT_ALARM_MIN, IDC_EDIT_ALARM_SEC},
    };
    struct Step
    {
        UINT advance;
        const char* read; // nullptr: nothing is read
    };
    const Step steps[] = {
        {9, nullptr},  {1, "GetDelayTimeOption"}, {49, nullptr},   {1, "GetRTCStatus"},
        {49, nullptr}, {1, "GetAlarmTimer"},      {2000, nullptr},
    };
    size_t done = 0;
    UINT elapsed = 0;
    for (const Step& step : steps)
    {
        elapsed += step.advance;
        SCOPED_TRACE(::testing::Message() << "at " << elapsed << " ms");
        Advance(step.advance);
        if (step.read)
        {
            EXPECT_THAT(PageCallNames(), ElementsAre(step.read));
            ++done;
        }
        else
            EXPECT_THAT(PageCallNames(), IsEmpty());
        device.ClearCalls();
        for (size_t group = 0; group < std::size(groups); ++group)
            for (int id : groups[group])
                EXPECT_EQ(Field(id).empty(), group >= done) << id;
    }
    EXPECT_EQ(Page().m_nRefreshStep, 3u);
    EXPECT_FALSE(IsArmed(1));
    EXPECT_FALSE(IsArmed(2));

    EXPECT_EQ(Field(IDC_EDIT_DELAY_OFF_TIME), L"1 Min");
    EXPECT_EQ(Field(IDC_EDIT_DELAY_ON_TIME), L"1 Min");
    EXPECT_EQ(Field(IDC_EDIT_POWER_OFF_DELAY), L"Enable");
    EXPECT_EQ(Field(IDC_EDIT_POWER_ON_DELAY), L"Disable");
    EXPECT_EQ(Field(IDC_EDIT_RTC_WAKE_UP), L"Enable");
    EXPECT_EQ(Field(IDC_EDIT_ALARM_HOUR), L"7");
    EXPECT_EQ(Field(IDC_EDIT_ALARM_MIN), L"5");
    EXPECT_EQ(Field(IDC_EDIT_ALARM_SEC), L"0");
}

TEST_F(System2PageTest, HiddenPageFinishesItsRefreshAndLaterShowingsReadNothing)
{
    Open();
    device.ClearCalls();
    SelectTab(1);
    Advance(10);
    SelectTab(0);
    Advance(500);
    EXPECT_THAT(PageCallNames(),
                ElementsAre("GetDelayTimeOption", "GetRTCStatus", "GetAlarmTimer"));

    device.ClearCalls();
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
    Advance(10);
    device.ClearCalls();
    // The page has no live poll: timer 2 is as foreign to it as any other id.
    for (WPARAM id : {WPARAM(0), WPARAM(2), WPARAM(3)})
    {
        ::SendMessageW(Page().m_hWnd, WM_TIMER, id, 0);
        EXPECT_THAT(PageCallNames(), IsEmpty()) << "timer " << id;
        EXPECT_EQ(Page().m_nRefreshStep, 1u) << "timer " << id;
    }
    Advance(50);
    EXPECT_THAT(PageCallNames(), ElementsAre("GetRTCStatus"));

    // Once the schedule is over, even a timer-1 tick reads nothing and arms nothing.
    FinishStagedRefresh();
    device.ClearCalls();
    for (WPARAM id : {WPARAM(1), WPARAM(2), WPARAM(3)})
    {
        ::SendMessageW(Page().m_hWnd, WM_TIMER, id, 0);
        EXPECT_THAT(PageCallNames(), IsEmpty()) << "timer " << id;
    }
    EXPECT_FALSE(IsArmed(1));
    EXPECT_FALSE(IsArmed(2));
}

namespace
{
struct FieldCase
{
    const char* label;
    const char* operation;
    int result;
    std::vector<int> outputs;
    FieldTexts expected;
};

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
    device.Answer(c.operation, c.result, c.outputs);
    Open();
    const std::wstring status = Status();
    SelectTab(1);
    // Choosing the tab empties the status line; a read writes nothing there.
    dlg->m_editStatus.SetWindowText(status.c_str());
    FinishStagedRefresh();
    for (const auto& [id, text] : c.expected)
        EXPECT_EQ(Field(id), text) << id;
    for (int id : kSystem2Lists)
    {
        EXPECT_EQ(Selection(Page(), id), 0) << id;
        EXPECT_EQ(ControlText(Page(), id), ComboItems(Page(), id)[0]) << id;
    }
    EXPECT_EQ(Status(), status);
    EXPECT_TRUE(seams.boxes.boxes.empty());
}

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
struct ArgumentCase
{
    const char* label;
    int button;
    Selections selections;
    WORD hour, minute, second; // the PC's local time
    std::vector<std::pair<std::string, std::vector<int>>> calls;
};

void PrintTo(const ArgumentCase& c, std::ostream* os)
{
    *os << c.label;
}

class System2ArgumentTest : public System2PageTest,
                            public ::testing::WithParamInterface<ArgumentCase>
{
};
} // namespace

TEST_P(System2ArgumentTest, SetSendsTheListIndexesUnchanged)
{
    const ArgumentCase& c = GetParam();
    OpenOnSystem2();
    for (const auto& [id, index] : c.selections)
        SelectItem(Page(), id, index);
    seams.clock.time.wHour = c.hour;
    seams.clock.time.wMinute = c.minute;
    seams.clock.time.wSecond = c.second;
    device.ClearCalls();
    Click(Page(), c.button);

    std::vector<std::pair<std::string, std::vector<int>>> calls;
    for (const DeviceCall& call : PageCalls())
        calls.emplace_back(call.name, call.inputs);
    EXPECT_EQ(calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, System2ArgumentTest,
    ::testing::Values(
        ArgumentCase{"DelayUntouched",
                     IDC_BUTTON_SET_DELAY_TIME_OPTION,
                     {},
                     9,
                     3,
                     7,
                     {{"SetDelayTimeOption", {0, 0, 0, 0}}, {"GetDelayTimeOption", {}}}},
        // Off delay "Enable", on delay "Disable", off time "5 Mins", on time "15 Mins": the device
        // takes off time, off enable, on time, on enable.
        ArgumentCase{"DelayInDeviceOrder",
                     IDC_BUTTON_SET_DELAY_TIME_OPTION,
                     {{IDC_COMBO_POWER_OFF_DELAY, 1},
                      {IDC_COMBO_POWER_ON_DELAY, 0},
                      {IDC_COMBO_DELAY_OFF_TIME, 2},
                      {IDC_COMBO_DELAY_ON_TIME, 5}},
                     9,
                     3,
                     7,
                     {{"SetDelayTimeOption", {2, 1, 5, 0}}, {"GetDelayTimeOption", {}}}},
        ArgumentCase{"DelayLastItems",
                     IDC_BUTTON_SET_DELAY_TIME_OPTION,
                     {{IDC_COMBO_POWER_OFF_DELAY, 1},
                      {IDC_COMBO_POWER_ON_DELAY, 1},
                      {IDC_COMBO_DELAY_OFF_TIME, 7},
                      {IDC_COMBO_DELAY_ON_TIME, 6}},
                     9,
                     3,
                     7,
                     {{"SetDelayTimeOption", {7, 1, 6, 1}}, {"GetDelayTimeOption", {}}}},
        ArgumentCase{"DelayNoSelection",
                     IDC_BUTTON_SET_DELAY_TIME_OPTION,
                     {{IDC_COMBO_DELAY_OFF_TIME, -1}, {IDC_COMBO_POWER_ON_DELAY, -1}},
                     9,
                     3,
                     7,
                     {{"SetDelayTimeOption", {-1, 0, 0, -1}}, {"GetDelayTimeOption", {}}}},
        ArgumentCase{"RtcUntouched",
                     IDC_BUTTON_SET_RTC_CONTROL,
                     {},
                     9,
                     3,
                     7,
                     {{"SetRTCControl", {0}}, {"GetRTCStatus", {}}}},
        ArgumentCase{"RtcEnable",
                     IDC_BUTTON_SET_RTC_CONTROL,
                     {{IDC_COMBO_RTC_WAKE_UP, 1}},
                     9,
                     3,
                     7,
                     {{"SetRTCControl", {1}}, {"GetRTCStatus", {}}}},
        ArgumentCase{"RtcNoSelection",
                     IDC_BUTTON_SET_RTC_CONTROL,
                     {{IDC_COMBO_RTC_WAKE_UP, -1}},
                     9,
                     3,
                     7,
                     {{"SetRTCControl", {-1}}, {"GetRTCStatus", {}}}},
        ArgumentCase{
            "WakeUpAt130509",
            IDC_BUTTON_SET_WAKE_UP_TIMER,
            {{IDC_COMBO_ALARM_HOUR, 6}, {IDC_COMBO_ALARM_MIN, 30}, {IDC_COMBO_ALARM_SEC, 0}},
            13,
            5,
            9,
            {{"SetRTCTimer", {13, 5, 9}}, {"SetAlarmTimer", {6, 30, 0}}, {"GetAlarmTimer", {}}}},
        ArgumentCase{
            "WakeUpUntouchedAtMidnight",
            IDC_BUTTON_SET_WAKE_UP_TIMER,
            {},
            0,
            0,
            0,
            {{"SetRTCTimer", {0, 0, 0}}, {"SetAlarmTimer", {0, 0, 0}}, {"GetAlarmTimer", {}}}},
        ArgumentCase{
            "WakeUpLastItems",
            IDC_BUTTON_SET_WAKE_UP_TIMER,
            {{IDC_COMBO_ALARM_HOUR, 23}, {IDC_COMBO_ALARM_MIN, 59}, {IDC_COMBO_ALARM_SEC, 59}},
            23,
            59,
            59,
            {{"SetRTCTimer", {23, 59, 59}},
             {"SetAlarmTimer", {23, 59, 59}},
             {"GetAlarmTimer", {}}}},
        ArgumentCase{
            "WakeUpNoSelection",
            IDC_BUTTON_SET_WAKE_UP_TIMER,
            {{IDC_COMBO_ALARM_HOUR, -1}, {IDC_COMBO_ALARM_MIN, -1}, {IDC_COMBO_ALARM_SEC, -1}},
            12,
            0,
            1,
            {{"SetRTCTimer", {12, 0, 1}}, {"SetAlarmTimer", {-1, -1, -1}}, {"GetAlarmTimer", {}}}}),
    [](const auto& info) { return info.param.label; });

namespace
{
struct OutcomeCase
{
    const char* label;
    int button;
    std::vector<std::pair<std::string, int>> results; // operations that answer other than 1
    const wchar_t* status;
    std::vector<std::string> calls;
    FieldTexts changed; // every other field keeps its text
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.label;
}

class System2OutcomeTest : public System2PageTest, public ::testing::WithParamInterface<OutcomeCase>
{
};
} // namespace

TEST_P(System2OutcomeTest, SetReportsInTheStatusLineAndRereadsOnlyItsGroupAfterSuccess)
{
    const OutcomeCase& c = GetParam();
    OpenOnSystem2();
    const Selections chosen = {{IDC_COMBO_POWER_OFF_DELAY, 1}, {IDC_COMBO_DELAY_OFF_TIME, 3},
                               {IDC_COMBO_RTC_WAKE_UP, 1},     {IDC_COMBO_ALARM_HOUR, 6},
                               {IDC_COMBO_ALARM_MIN, 30},      {IDC_COMBO_ALARM_SEC, 15}};
    for (const auto& [id, index] : chosen)
        SelectItem(Page(), id, index);
    std::vector<std::wstring> fieldsBefore;
    for (int id : kSystem2Fields)
        fieldsBefore.push_back(Field(id));
    std::vector<int> selectionsBefore;
    for (int id : kSystem2Lists)
        selectionsBefore.push_back(Selection(Page(), id));

    // What a re-read would now find.
    device.Answer("GetDelayTimeOption", 1, {5, 5, 1, 1});
    device.Answer("GetRTCStatus", 1, {1});
    device.Answer("GetAlarmTimer", 1, {7, 5, 0});
    for (const auto& [operation, result] : c.results)
        device.Answer(operation, result, {1, 1, 1, 1});
    dlg->m_editStatus.SetWindowText(L"earlier message");
    device.ClearCalls();
    Click(Page(), c.button);

    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(PageCallNames(), c.calls);
    for (size_t i = 0; i < std::size(kSystem2Fields); ++i)
    {
        const int id = kSystem2Fields[i];
        std::wstring expected = fieldsBefore[i];
        for (const auto& [changedId, text] : c.changed)
            if (changedId == id)
                expected = text;
        EXPECT_EQ(Field(id), expected) << id;
    }
    for (size_t i = 0; i < std::size(kSystem2Lists); ++i)
        EXPECT_EQ(Selection(Page(), kSystem2Lists[i]), selectionsBefore[i]) << kSystem2Lists[i];
    EXPECT_TRUE(seams.boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, System2OutcomeTest,
    ::testing::Values(OutcomeCase{"DelaySucceeds",
                                  IDC_BUTTON_SET_DELAY_TIME_OPTION,
                                  {},
                                  L"Set Delay Time Option Success.",
                                  {"SetDelayTimeOption", "GetDelayTimeOption"},
                                  Delay(L"1 Hour", L"15 Mins", L"Enable", L"Enable")},
                      OutcomeCase{"DelaySucceedsButTheRereadFails",
                                  IDC_BUTTON_SET_DELAY_TIME_OPTION,
                                  {{"GetDelayTimeOption", 0}},
                                  L"Set Delay Time Option Success.",
                                  {"SetDelayTimeOption", "GetDelayTimeOption"},
                                  Delay(L"?", L"?", L"?", L"?")},
                      OutcomeCase{"DelayFails",
                                  IDC_BUTTON_SET_DELAY_TIME_OPTION,
                                  {{"SetDelayTimeOption", 0}},
                                  L"Set Delay Time Option Failed!!!",
                                  {"SetDelayTimeOption"},
                                  {}},
                      OutcomeCase{"RtcControlSucceeds",
                                  IDC_BUTTON_SET_RTC_CONTROL,
                                  {},
                                  L"Set RTC Control Success.",
                                  {"SetRTCControl", "GetRTCStatus"},
                                  {{IDC_EDIT_RTC_WAKE_UP, L"Enable"}}},
                      OutcomeCase{"RtcControlSucceedsButTheRereadFails",
                                  IDC_BUTTON_SET_RTC_CONTROL,
                                  {{"GetRTCStatus", -1}},
                                  L"Set RTC Control Success.",
                                  {"SetRTCControl", "GetRTCStatus"},
                                  {{IDC_EDIT_RTC_WAKE_UP, L"?"}}},
                      OutcomeCase{"RtcControlFails",
                                  IDC_BUTTON_SET_RTC_CONTROL,
                                  {{"SetRTCControl", 2}},
                                  L"Set RTC Control Failed!!!",
                                  {"SetRTCControl"},
                                  {}},
                      OutcomeCase{"WakeUpSucceeds",
                                  IDC_BUTTON_SET_WAKE_UP_TIMER,
                                  {},
                                  L"Set Alarm Timer Success.",
                                  {"SetRTCTimer", "SetAlarmTimer", "GetAlarmTimer"},
                                  Alarm(L"7", L"5", L"0")},
                      OutcomeCase{"WakeUpSucceedsButTheRereadFails",
                                  IDC_BUTTON_SET_WAKE_UP_TIMER,
                                  {{"GetAlarmTimer", 0}},
                                  L"Set Alarm Timer Success.",
                                  {"SetRTCTimer", "SetAlarmTimer", "GetAlarmTimer"},
                                  Alarm(L"?", L"?", L"?")},
                      OutcomeCase{"RtcTimerFailsAndStops",
                                  IDC_BUTTON_SET_WAKE_UP_TIMER,
                                  {{"SetRTCTimer", -1}},
                                  L"Set RTC Timer Failed!!!",
                                  {"SetRTCTimer"},
                                  {}},
                      OutcomeCase{"RtcTimerFailsWithZeroAndStops",
                                  IDC_BUTTON_SET_WAKE_UP_TIMER,
                                  {{"SetRTCTimer", 0}},
                                  L"Set RTC Timer Failed!!!",
                                  {"SetRTCTimer"},
                                  {}},
                      OutcomeCase{"AlarmTimerFails",
                                  IDC_BUTTON_SET_WAKE_UP_TIMER,
                                  {{"SetAlarmTimer", 2}},
                                  L"Set Alarm Timer Failed!!!",
                                  {"SetRTCTimer", "SetAlarmTimer"},
                                  {}}),
    [](const auto& info) { return info.param.label; });
