// The window's events beyond a page's Set (which PageTest checks with every Set): "Load Default"
// and "Save", and the alarms, which a storm must not turn into a flood.
#include "tests/support/MainWindowFixture.h"

#include "device/EventLog.h"

using ::testing::HasSubstr;

namespace
{
struct ActionCase
{
    const char* what;
    int button;
    const char* operation;
    int result;
    DWORD id;
    const wchar_t* outcome;
};

void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.what;
}

class WindowActionEventTest : public MainWindowTest,
                              public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(WindowActionEventTest, EachButtonWritesItsOutcome)
{
    const ActionCase& c = GetParam();
    Open();
    device.Answer(c.operation, c.result);
    seams.events.events.clear();
    Click(*dlg, c.button);
    ASSERT_EQ(seams.events.Ids(), std::vector<DWORD>{c.id});
    EXPECT_EQ(seams.events.events[0].strings[0], L"The Quorvex Utility window");
    EXPECT_EQ(seams.events.events[0].strings[2], c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, WindowActionEventTest,
    ::testing::Values(ActionCase{"LoadDefault", IDC_BUTTON_LOAD_DEFAULT, "SetLoadDefault", 1,
                                 MSG_CHANGE_MADE, L"Load Default Success."},
                      ActionCase{"LoadDefaultFails", IDC_BUTTON_LOAD_DEFAULT, "SetLoadDefault", 0,
                                 MSG_CHANGE_NOT_MADE, L"Load Default Failed!!!"},
                      ActionCase{"Save", IDC_BUTTON_SAVE, "SetFlashUpdate", 1, MSG_CHANGE_MADE,
                                 L"Update Flash Success."},
                      ActionCase{"SaveFails", IDC_BUTTON_SAVE, "SetFlashUpdate", 0,
                                 MSG_CHANGE_NOT_MADE, L"Update Flash Failed!!!"}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.what); });

TEST(AlarmEventTest, AStormWritesOneEventPerKindEveryTenMinutesWithTheCountLeftOut)
{
    RecordedEvents events;
    ULONGLONG now = 5000;
    AlarmEvents alarms(DeviceUser::Window, [&] { return now; });
    const auto at = [&](int minutes, int seconds) {
        now =
            5000 + (static_cast<ULONGLONG>(minutes) * 60 + static_cast<ULONGLONG>(seconds)) * 1000;
    };

    for (int second = 0; second < 60; ++second)
    {
        at(0, second);
        alarms.Alarm(0x01 | 0x04); // over voltage and over temperature together
    }
    at(9, 59);
    alarms.Alarm(0x01);
    ASSERT_EQ(events.Ids(), (std::vector<DWORD>{MSG_VOLTAGE_ALARM, MSG_TEMPERATURE_ALARM}));
    EXPECT_EQ(events.events[0].strings[1], L"Over voltage");
    EXPECT_EQ(events.events[1].strings[1], L"Over temperature");

    // Ten minutes after the first: the next of each kind is written, with the count of the others.
    at(10, 0);
    alarms.Alarm(0x01 | 0x02);
    ASSERT_EQ(events.events.size(), 4u);
    EXPECT_THAT(events.events[2].strings[1], HasSubstr(L"Over voltage (and 60 more"));
    EXPECT_EQ(events.events[3].strings[1], L"Lower voltage"); // a kind of its own
    at(19, 59);
    alarms.Alarm(0x02);
    EXPECT_EQ(events.events.size(), 4u);
}
} // namespace
