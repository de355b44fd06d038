// The "System 1" page: the BIOS version, its staged refresh and live poll, its texts, "Get" and
// the startup/shutdown Set.
#include "tests/support/PageFixture.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
// The device operations this page owns, handed to the fixture in its constructor: the one BIOS
// read, the five staged reads and the page's single Set.
const std::set<std::string> kSystem1Operations = {
    "Get_BIOS_Version",         "GetMCUVersion", "GetIgnitionStatus",
    "GetSupplyVoltage",         "GetPowerType",  "GetStartupShutdownOption",
    "SetStartupShutdownOption",
};

// The staged refresh fills these in this order.
const int kStagedFields[] = {IDC_EDIT_MCU_VERSION, IDC_EDIT_IGNITION, IDC_EDIT_INPUT_VOLTAGE,
                             IDC_EDIT_POWER_TYPE, IDC_EDIT_VOLTAGE_LEVEL};

// Built here rather than copied, so that the seven blanks between the 12 V and the 24 V pair are
// checked.
std::wstring Level(const wchar_t* volts12, const wchar_t* volts24)
{
    // For example, Level(L"11.5V / 10.5V", L"23.0V / 21.0V") gives 13 characters, seven blanks,
    // then 13 more: 33 characters in all.
    return std::wstring(volts12) + std::wstring(7, L' ') + volts24;
}

// Entry i is the text for device code i, and also item i of the voltage level list, so one table
// checks both the field and the list.
const std::wstring kLevels[] = {
    Level(L"11.5V / 10.5V", L"23.0V / 21.0V"),
    Level(L"12.0V / 11.0V", L"24.0V / 22.0V"),
    Level(L"12.5V / 11.0V", L"25.0V / 22.0V"),
    Level(L"12.5V / 11.5V", L"25.0V / 23.0V"),
};

// Fixture for tab 0. Its reads are the ones in kSystem1Operations, and its staged fields are the
// five edits in kStagedFields.
class System1PageTest : public PageTest
{
protected:
    // Hands the fixture page index 0, the page's operations and the staged field ids, in the order
    // they fill.
    System1PageTest()
        : PageTest(0, kSystem1Operations, {std::begin(kStagedFields), std::end(kStagedFields)})
    {
    }

    // The page under test is the dialog's first tab.
    CSystem1Page& System1() { return dlg->m_dlgTab1; }
    std::wstring Field(int nID) { return ControlText(System1(), nID); }
    // Asks the fake timer seam whether a timer id is armed on this page's window. In the tests
    // below, id 1 runs the staged refresh and id 2 the live poll.
    bool IsArmed(UINT_PTR nIDEvent) { return seams.timers.IsArmed(System1().m_hWnd, nIDEvent); }
};
} // namespace

// Reading code 3 fills only the edit beside the list; the list keeps item 0 selected and shows
// that item's text, so a read never moves the user's choice.
TEST_F(System1PageTest, VoltageLevelListHoldsTheFourLevelsInCodeOrderAndReadsNeverMoveIt)
{
    // Code 3 differs from item 0, so a read that moved the selection would show.
    device.Answer("GetStartupShutdownOption", 1, {3});
    Open();
    EXPECT_THAT(ComboItems(System1(), IDC_COMBO_VOLTAGE_LEVEL), ElementsAreArray(kLevels));
    EXPECT_EQ(Selection(System1(), IDC_COMBO_VOLTAGE_LEVEL), 0);

    // The staged refresh ends with GetStartupShutdownOption, so this is when the field gets its
    // text.
    FinishStagedRefresh();
    EXPECT_EQ(Field(IDC_EDIT_VOLTAGE_LEVEL), kLevels[3]);
    EXPECT_EQ(Selection(System1(), IDC_COMBO_VOLTAGE_LEVEL), 0);
    EXPECT_EQ(ControlText(System1(), IDC_COMBO_VOLTAGE_LEVEL), kLevels[0]);
}

TEST_F(System1PageTest, StagedRefreshFillsOneFieldEvery100msThenPollsLive)
{
    device.Answer("GetMCUVersion", 1, {5});
    device.Answer("GetIgnitionStatus", 1, {1});
    device.Answer("GetSupplyVoltage", 1, {12345});
    device.Answer("GetPowerType", 1, {2});
    device.Answer("GetStartupShutdownOption", 1, {1});
    Open();
    // Open only starts the refresh: until time advances, each staged edit is still empty.
    for (int id : kStagedFields)
        EXPECT_EQ(Field(id), L"") << id;

    // The count carries over from earlier tests in this process: its parity picks the first poll.
    const int polls = CSystem1Page::s_nLivePollCount;
    // With polls even, say 4, the first poll reads ignition and raises the count to 5, so the next
    // poll reads voltage. An odd count starts on voltage instead.
    const char* evenPoll = polls % 2 == 0 ? "GetIgnitionStatus" : "GetSupplyVoltage";
    const char* oddPoll = polls % 2 == 0 ? "GetSupplyVoltage" : "GetIgnitionStatus";
    // Each entry is a delay in ms after the previous read, the operation expected, and the fields
    // it fills. For example, 12345 from GetSupplyVoltage shows as "12.3 V".
    CheckSchedule({
        {10, "GetMCUVersion", {{IDC_EDIT_MCU_VERSION, L"QX417R05"}}},
        {100, "GetIgnitionStatus", {{IDC_EDIT_IGNITION, L"ON"}}},
        {100, "GetSupplyVoltage", {{IDC_EDIT_INPUT_VOLTAGE, L"12.3 V"}}},
        {100, "GetPowerType", {{IDC_EDIT_POWER_TYPE, L"24V"}}},
        {100, "GetStartupShutdownOption", {{IDC_EDIT_VOLTAGE_LEVEL, kLevels[1].c_str()}}},
        // The live poll begins 100 ms after the last staged read, then reads every 200 ms.
        {100, evenPoll},
        {200, oddPoll},
        {200, evenPoll},
    });
    // Each of the three polls raises the shared count by one.
    EXPECT_EQ(CSystem1Page::s_nLivePollCount, polls + 3);
    // Once the staged refresh is done, only the poll timer stays armed.
    EXPECT_FALSE(IsArmed(1));
    EXPECT_TRUE(IsArmed(2));
}

TEST_F(System1PageTest, HiddenPageFinishesItsStagedRefreshButPollsNothing)
{
    Open();
    // Open's own calls are cleared, so only reads from here on are counted.
    device.ClearCalls();
    // After 10 ms the first staged read, GetMCUVersion, has run while the page was still shown;
    // the other four follow while it is hidden.
    Advance(10);
    SelectTab(1);
    const int polls = CSystem1Page::s_nLivePollCount;
    Advance(3000);
    EXPECT_THAT(PageCallNames(),
                ElementsAre("GetMCUVersion", "GetIgnitionStatus", "GetSupplyVoltage",
                            "GetPowerType", "GetStartupShutdownOption"));
    EXPECT_EQ(CSystem1Page::s_nLivePollCount, polls);
    // The poll keeps ticking, idle, while the page is hidden.
    EXPECT_TRUE(IsArmed(2));
}

TEST_F(System1PageTest, LivePollRestsWhileHiddenAndResumesWhereItStopped)
{
    Open();
    FinishStagedRefresh();
    SelectTab(1);
    device.ClearCalls();
    // The count is taken once the page is hidden, so parity below continues from where polling
    // stopped.
    const int polls = CSystem1Page::s_nLivePollCount;
    // A second hidden would have held five 200 ms ticks; none of them reads or counts.
    Advance(1000);
    EXPECT_THAT(PageCallNames(), IsEmpty());
    EXPECT_EQ(CSystem1Page::s_nLivePollCount, polls);

    // Showing it again starts no second staged refresh; only the poll reads, alternating on.
    SelectTab(0);
    EXPECT_FALSE(IsArmed(1));
    for (int tick = 0; tick < 4; ++tick)
    {
        Advance(200);
        // Tick k reads ignition when polls + k is even, so the alternation picks up where it
        // stopped.
        const char* expected = (polls + tick) % 2 == 0 ? "GetIgnitionStatus" : "GetSupplyVoltage";
        EXPECT_THAT(PageCallNames(), ElementsAre(expected)) << "tick " << tick;
        device.ClearCalls();
    }
    EXPECT_EQ(CSystem1Page::s_nLivePollCount, polls + 4);
}

TEST_F(System1PageTest, TimerIdsOtherThanOneAndTwoReadNothing)
{
    Open();
    // After 10 ms the MCU read is done and the staged refresh waits on its second step.
    Advance(10);
    device.ClearCalls();
    // Ids 0 and 3 sit just outside the two handled timers, and 0x1234 is far outside; each goes
    // straight to the window procedure.
    for (WPARAM id : {WPARAM(0), WPARAM(3), WPARAM(0x1234)})
    {
        ::SendMessageW(System1().m_hWnd, WM_TIMER, id, 0);
        EXPECT_THAT(PageCallNames(), IsEmpty()) << "timer " << id;
    }
    // The staged refresh goes on from where it was.
    Advance(100);
    // The next staged read is still ignition, so the stray ticks neither read nor advanced the
    // stage.
    EXPECT_THAT(PageCallNames(), ElementsAre("GetIgnitionStatus"));
}

namespace
{
struct FieldCase
{
    const char* label;
    const char* operation;
    // The operation's return value. The cases give "?" for 0, 2 and -1 alike, so only 1 counts as
    // success here.
    int result;
    // The values the read hands back; only the first one feeds the field.
    std::vector<int> outputs;
    int fieldId;
    std::wstring expected;
};

// Lets gtest print a case by its label instead of its bytes.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.label;
}

class System1FieldTest : public System1PageTest, public ::testing::WithParamInterface<FieldCase>
{
};
} // namespace

TEST_P(System1FieldTest, ReadShowsItsTextAndNothingElse)
{
    const FieldCase& c = GetParam();
    // Only this operation gets an answer; every other read keeps whatever the fake device returns
    // by default.
    device.Answer(c.operation, c.result, c.outputs);
    Open();
    // Taken before the reads run, so any status text a read wrote would show as a change.
    const std::wstring status = Status();
    FinishStagedRefresh();
    EXPECT_EQ(Field(c.fieldId), c.expected);
    EXPECT_EQ(Status(), status);
    // A failed read shows "?" in its field and opens no message box.
    EXPECT_TRUE(seams.boxes.boxes.empty());
}

// Mcu123 shows that %02d pads but never cuts, and VoltageIntMin shows that INT_MIN / 1000.0 =
// -2147483.648 is rounded to one decimal. Every code outside a table, negative or past its end,
// shows "Undefined".
INSTANTIATE_TEST_SUITE_P(
    Texts, System1FieldTest,
    ::testing::Values(
        FieldCase{"Mcu5", "GetMCUVersion", 1, {5}, IDC_EDIT_MCU_VERSION, L"QX417R05"},
        FieldCase{"Mcu0", "GetMCUVersion", 1, {0}, IDC_EDIT_MCU_VERSION, L"QX417R00"},
        FieldCase{"Mcu123", "GetMCUVersion", 1, {123}, IDC_EDIT_MCU_VERSION, L"QX417R123"},
        FieldCase{"McuMinusOne", "GetMCUVersion", 1, {-1}, IDC_EDIT_MCU_VERSION, L"QX417R-1"},
        FieldCase{
            "McuIntMin", "GetMCUVersion", 1, {INT_MIN}, IDC_EDIT_MCU_VERSION, L"QX417R-2147483648"},
        FieldCase{
            "McuIntMax", "GetMCUVersion", 1, {INT_MAX}, IDC_EDIT_MCU_VERSION, L"QX417R2147483647"},
        FieldCase{"McuFails", "GetMCUVersion", 0, {5}, IDC_EDIT_MCU_VERSION, L"?"},
        FieldCase{"IgnitionOff", "GetIgnitionStatus", 1, {0}, IDC_EDIT_IGNITION, L"OFF"},
        FieldCase{"IgnitionOn", "GetIgnitionStatus", 1, {1}, IDC_EDIT_IGNITION, L"ON"},
        FieldCase{"Ignition2", "GetIgnitionStatus", 1, {2}, IDC_EDIT_IGNITION, L"Undefined"},
        FieldCase{
            "IgnitionMinusOne", "GetIgnitionStatus", 1, {-1}, IDC_EDIT_IGNITION, L"Undefined"},
        FieldCase{
            "IgnitionIntMin", "GetIgnitionStatus", 1, {INT_MIN}, IDC_EDIT_IGNITION, L"Undefined"},
        FieldCase{
            "IgnitionIntMax", "GetIgnitionStatus", 1, {INT_MAX}, IDC_EDIT_IGNITION, L"Undefined"},
        FieldCase{"IgnitionFailsWithTwo", "GetIgnitionStatus", 2, {1}, IDC_EDIT_IGNITION, L"?"},
        FieldCase{
            "Voltage12345", "GetSupplyVoltage", 1, {12345}, IDC_EDIT_INPUT_VOLTAGE, L"12.3 V"},
        FieldCase{"Voltage8000", "GetSupplyVoltage", 1, {8000}, IDC_EDIT_INPUT_VOLTAGE, L"8.0 V"},
        FieldCase{
            "Voltage24000", "GetSupplyVoltage", 1, {24000}, IDC_EDIT_INPUT_VOLTAGE, L"24.0 V"},
        FieldCase{
            "VoltageNegative", "GetSupplyVoltage", 1, {-1500}, IDC_EDIT_INPUT_VOLTAGE, L"-1.5 V"},
        FieldCase{"VoltageIntMin",
                  "GetSupplyVoltage",
                  1,
                  {INT_MIN},
                  IDC_EDIT_INPUT_VOLTAGE,
                  L"-2147483.6 V"},
        FieldCase{"VoltageFailsWithMinusOne",
                  "GetSupplyVoltage",
                  -1,
                  {12000},
                  IDC_EDIT_INPUT_VOLTAGE,
                  L"?"},
        FieldCase{"PowerType0", "GetPowerType", 1, {0}, IDC_EDIT_POWER_TYPE, L"9~36V"},
        FieldCase{"PowerType1", "GetPowerType", 1, {1}, IDC_EDIT_POWER_TYPE, L"Reserved(9~36V)"},
        FieldCase{"PowerType2", "GetPowerType", 1, {2}, IDC_EDIT_POWER_TYPE, L"24V"},
        FieldCase{"PowerType3", "GetPowerType", 1, {3}, IDC_EDIT_POWER_TYPE, L"12V"},
        FieldCase{"PowerType4", "GetPowerType", 1, {4}, IDC_EDIT_POWER_TYPE, L"Undefined"},
        FieldCase{"PowerTypeMinusOne", "GetPowerType", 1, {-1}, IDC_EDIT_POWER_TYPE, L"Undefined"},
        FieldCase{"PowerType8", "GetPowerType", 1, {8}, IDC_EDIT_POWER_TYPE, L"Undefined"},
        FieldCase{
            "PowerTypeIntMin", "GetPowerType", 1, {INT_MIN}, IDC_EDIT_POWER_TYPE, L"Undefined"},
        FieldCase{
            "PowerTypeIntMax", "GetPowerType", 1, {INT_MAX}, IDC_EDIT_POWER_TYPE, L"Undefined"},
        FieldCase{"PowerTypeFails", "GetPowerType", 0, {2}, IDC_EDIT_POWER_TYPE, L"?"},
        FieldCase{"Level0", "GetStartupShutdownOption", 1, {0}, IDC_EDIT_VOLTAGE_LEVEL, kLevels[0]},
        FieldCase{"Level1", "GetStartupShutdownOption", 1, {1}, IDC_EDIT_VOLTAGE_LEVEL, kLevels[1]},
        FieldCase{"Level2", "GetStartupShutdownOption", 1, {2}, IDC_EDIT_VOLTAGE_LEVEL, kLevels[2]},
        FieldCase{"Level3", "GetStartupShutdownOption", 1, {3}, IDC_EDIT_VOLTAGE_LEVEL, kLevels[3]},
        FieldCase{
            "Level4", "GetStartupShutdownOption", 1, {4}, IDC_EDIT_VOLTAGE_LEVEL, L"Undefined"},
        FieldCase{"LevelMinusOne",
                  "GetStartupShutdownOption",
                  1,
                  {-1},
                  IDC_EDIT_VOLTAGE_LEVEL,
                  L"Undefined"},
        FieldCase{"LevelIntMin",
                  "GetStartupShutdownOption",
                  1,
                  {INT_MIN},
                  IDC_EDIT_VOLTAGE_LEVEL,
                  L"Undefined"},
        FieldCase{"LevelIntMax",
                  "GetStartupShutdownOption",
                  1,
                  {INT_MAX},
                  IDC_EDIT_VOLTAGE_LEVEL,
                  L"Undefined"},
        FieldCase{"LevelFails", "GetStartupShutdownOption", 0, {1}, IDC_EDIT_VOLTAGE_LEVEL, L"?"}),
    [](const auto& info) { return info.param.label; });

namespace
{
// Where an edit control shows its first character: left of its client area (negative) when it
// has scrolled to show the end of its text.
int FirstCharacterX(HWND hEdit)
{
    // An empty edit has no first character to locate, so it counts as unscrolled.
    if (::GetWindowTextLengthW(hEdit) == 0)
        return 0;
    // The low word holds the x position. Reading it as a short keeps the sign, so 0xFFF0 becomes
    // -16: the text has been scrolled left by 16 pixels.
    return static_cast<short>(LOWORD(::SendMessageW(hEdit, EM_POSFROMCHAR, 0, 0)));
}

struct BiosCase
{
    const char* label;
    // The value Get_BIOS_Version returns. In the cases below, 2 still counts as success, unlike
    // the field reads above.
    int result;
    std::string bytes; // what the library copies into the buffer, as far as it fits
    std::wstring expected;
};

void PrintTo(const BiosCase& c, std::ostream* os)
{
    *os << c.label;
}

class System1BiosTest : public System1PageTest, public ::testing::WithParamInterface<BiosCase>
{
};
} // namespace

TEST_P(System1BiosTest, BiosVersionIsReadOnceIntoAThirtyTwoByteBuffer)
{
    const BiosCase& c = GetParam();
    // No outputs: the text comes only from the bytes set on the next line.
    device.Answer("Get_BIOS_Version", c.result);
    device.SetBiosBytes(c.bytes);
    Open();
    EXPECT_EQ(Field(IDC_EDIT_BIOS_VERSION), c.expected);
    // The start of the text, as a technician reads it, also where it is wider than the field.
    EXPECT_GE(FirstCharacterX(::GetDlgItem(System1().m_hWnd, IDC_EDIT_BIOS_VERSION)), 0);
    const std::vector<DeviceCall> calls = PageCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "Get_BIOS_Version");
    // The read's only input is the buffer size, 32.
    EXPECT_THAT(calls[0].inputs, ElementsAre(32));

    // Not even "Load Default" asks again, while the staged reads run anew.
    FinishStagedRefresh();
    Click(*dlg, IDC_BUTTON_LOAD_DEFAULT);
    FinishStagedRefresh();
    // The BIOS read happens once for the life of the dialog. The MCU read runs twice, once in
    // Open's staged refresh and again after "Load Default".
    EXPECT_EQ(device.CountOf("Get_BIOS_Version"), 1);
    EXPECT_EQ(device.CountOf("GetMCUVersion"), 2);
    EXPECT_EQ(Field(IDC_EDIT_BIOS_VERSION), c.expected);
}

// A failed BIOS read shows "unknown", not the "?" the other fields use. Both 32-byte and 40-byte
// answers show 31 characters, the buffer's last byte being kept for the terminator.
INSTANTIATE_TEST_SUITE_P(
    Bios, System1BiosTest,
    ::testing::Values(BiosCase{"Text", 1, "QVX.TEST.01", L"QVX.TEST.01"},
                      BiosCase{"AnyNonZeroIsTrue", 2, "R1.07", L"R1.07"},
                      BiosCase{"Empty", 1, "", L""},
                      BiosCase{"Failed", 0, "QVX.TEST.01", L"unknown"},
                      BiosCase{"StopsAtTheFirstNul", 1, std::string("V1.2\0junk", 9), L"V1.2"},
                      BiosCase{"ThirtyOneCharacters", 1, "0123456789ABCDEFGHIJKLMNOPQRSTU",
                               L"0123456789ABCDEFGHIJKLMNOPQRSTU"},
                      // The library fills all 32 bytes and leaves no terminator: nothing past the
                      // buffer is read, and the last byte is dropped.
                      BiosCase{"NoTerminator", 1, "0123456789ABCDEFGHIJKLMNOPQRSTUV",
                               L"0123456789ABCDEFGHIJKLMNOPQRSTU"},
                      BiosCase{"LongerThanTheBuffer", 1, std::string(40, 'x'),
                               std::wstring(31, L'x')},
                      BiosCase{"WiderThanTheField", 1, "QVX-BIOS.R2026.12.17.NIGHTLY",
                               L"QVX-BIOS.R2026.12.17.NIGHTLY"}),
    [](const auto& info) { return info.param.label; });

TEST_F(System1PageTest, GetRereadsOnlyThePowerTypeAndLeavesTheStatusLine)
{
    Open();
    FinishStagedRefresh();
    EXPECT_EQ(Field(IDC_EDIT_POWER_TYPE), L"9~36V");
    // A known status text, so that any write from "Get" would show.
    dlg->m_editStatus.SetWindowText(L"before");
    // Code 3 shows "12V" on success, and result 0 shows "?".
    const std::pair<int, const wchar_t*> answers[] = {{1, L"12V"}, {0, L"?"}};
    for (const auto& [result, expected] : answers)
    {
        ::SetDlgItemTextW(System1().m_hWnd, IDC_EDIT_POWER_TYPE, L"typed");
        device.Answer("GetPowerType", result, {3});
        device.ClearCalls();
        Click(System1(), IDC_BUTTON_GET);
        EXPECT_THAT(PageCallNames(), ElementsAre("GetPowerType"));
        EXPECT_EQ(Field(IDC_EDIT_POWER_TYPE), expected);
        EXPECT_EQ(Status(), L"before");
    }
}

namespace
{
// The page's one list, the voltage levels, with its four items in code order.
const ChoiceList kSystem1Lists[] = {
    {IDC_COMBO_VOLTAGE_LEVEL, {kLevels[0], kLevels[1], kLevels[2], kLevels[3]}, 0}};

// A Set fixture built directly on PageTest. Unlike System1PageTest, it lists the BIOS edit along
// with the five staged fields.
class System1SetTest : public PageTest, public ::testing::WithParamInterface<SetCase>
{
protected:
    System1SetTest()
        : PageTest(0, kSystem1Operations,
                   {IDC_EDIT_BIOS_VERSION, IDC_EDIT_MCU_VERSION, IDC_EDIT_IGNITION,
                    IDC_EDIT_INPUT_VOLTAGE, IDC_EDIT_POWER_TYPE, IDC_EDIT_VOLTAGE_LEVEL})
    {
    }
};

// Builds the case for one Set. For example, Level("Succeeds", {{list, 2}}, 1, 2, 1) expects
// SetStartupShutdownOption to get [2] and the status to say "Success". The reread then answers {2}
// and shows kLevels[2].
SetCase Level(const char* label, std::vector<std::pair<int, int>> choose, int result, int sent,
              int rereadResult)
{
    // Only a result of exactly 1 reports success; 0, 2 and -1 all report "Failed!!!".
    const bool ok = result == 1;
    return {label,
            IDC_BUTTON_SET_STARTUP_SHUTDOWN_OPTION,
            std::move(choose),
            "SetStartupShutdownOption",
            result,
            {sent},
            ok ? L"Set Startup Shutdown Option Success." : L"Set Startup Shutdown Option Failed!!!",
            "GetStartupShutdownOption",
            rereadResult,
            {2},
            {{IDC_EDIT_VOLTAGE_LEVEL, rereadResult == 1 ? kLevels[2].c_str() : L"?"}}};
}
} // namespace

TEST_P(System1SetTest, SetPassesTheListIndexReportsAndRereadsOnlyAfterSuccess)
{
    // Hands the case and the page's lists to the shared Set check.
    CheckSet(GetParam(), kSystem1Lists);
}

// "Untouched" sends 0, the item Open leaves selected. "NoSelection" sends -1, the index a combo
// box reports when nothing is chosen.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, System1SetTest,
    ::testing::Values(Level("Untouched", {}, 1, 0, 1),
                      Level("Succeeds", {{IDC_COMBO_VOLTAGE_LEVEL, 2}}, 1, 2, 1),
                      Level("LastItem", {{IDC_COMBO_VOLTAGE_LEVEL, 3}}, 1, 3, 1),
                      Level("NoSelection", {{IDC_COMBO_VOLTAGE_LEVEL, -1}}, 1, -1, 1),
                      Level("SucceedsButTheRereadFails", {{IDC_COMBO_VOLTAGE_LEVEL, 2}}, 1, 2, 0),
                      Level("FailsWithZero", {{IDC_COMBO_VOLTAGE_LEVEL, 2}}, 0, 2, 1),
                      Level("FailsWithTwo", {{IDC_COMBO_VOLTAGE_LEVEL, 2}}, 2, 2, 1),
                      Level("FailsWithMinusOne", {{IDC_COMBO_VOLTAGE_LEVEL, 2}}, -1, 2, 1)),
    [](const auto& info) { return info.param.label; });
