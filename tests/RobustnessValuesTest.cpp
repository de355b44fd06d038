// Whatever a device answers, every field of every page shows its exact text: each valid code, the
// codes just outside the tables, the extremes of an int, and BIOS bytes that are no text at all.
#include "tests/support/MainWindowFixture.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using TextOf = std::function<std::wstring(int)>;

// The text of each code of a table, "Undefined" for any other.
TextOf Table(std::vector<std::wstring> texts)
{
    return [texts](int code)
    {
        return code >= 0 && code < static_cast<int>(texts.size()) ? texts[code]
                                                                  : std::wstring(L"Undefined");
    };
}

// Formatted into room enough for any value, so that a text cut short in the page shows up.
std::wstring Format(const wchar_t* format, ...)
{
    wchar_t text[256];
    va_list args;
    va_start(args, format);
    const int length = vswprintf(text, std::size(text), format, args);
    va_end(args);
    EXPECT_TRUE(length > 0 && length < static_cast<int>(std::size(text)));
    return text;
}

const TextOf kEnable = Table({L"Disable", L"Enable"});
const TextOf kLevel = Table({L"Low", L"High"});
const TextOf kNumber = [](int value) { return Format(L"%d", value); };

// A field that a read fills from one of its outputs.
struct Field
{
    int output;
    int id;
    TextOf text;
};

// What else reads a group again once the staged refresh is over.
enum class Reread
{
    None,     // the staged refresh alone
    LivePoll, // the page's live poll
    Button,   // a "Set" (or "Get") of the page
};

struct Read
{
    int tab;
    const char* operation;
    int outputs;
    std::vector<Field> fields;
    Reread reread;
    int button = 0;
};

std::wstring VoltageLevel(const wchar_t* volts12, const wchar_t* volts24)
{
    return std::wstring(volts12) + std::wstring(7, L' ') + volts24;
}

const std::vector<Read>& AllReads()
{
    static const std::vector<Read> reads = {
        // System 1
        {0,
         "GetMCUVersion",
         1,
         {{0, IDC_EDIT_MCU_VERSION, [](int v) { return Format(L"QX417R%02d", v); }}},
         Reread::None},
        {0,
         "GetIgnitionStatus",
         1,
         {{0, IDC_EDIT_IGNITION, Table({L"OFF", L"ON"})}},
         Reread::LivePoll},
        {0,
         "GetSupplyVoltage",
         1,
         {{0, IDC_EDIT_INPUT_VOLTAGE, [](int v) { return Format(L"%2.1f V", v / 1000.0); }}},
         Reread::LivePoll},
        {0,
         "GetPowerType",
         1,
         {{0, IDC_EDIT_POWER_TYPE, Table({L"9~36V", L"Reserved(9~36V)", L"24V", L"12V"})}},
         Reread::Button,
         IDC_BUTTON_GET},
        {0,
         "GetStartupShutdownOption",
         1,
         {{0, IDC_EDIT_VOLTAGE_LEVEL,
           Table({VoltageLevel(L"11.5V / 10.5V", L"23.0V / 21.0V"),
                  VoltageLevel(L"12.0V / 11.0V", L"24.0V / 22.0V"),
                  VoltageLevel(L"12.5V / 11.0V", L"25.0V / 22.0V"),
                  VoltageLevel(L"12.5V / 11.5V", L"25.0V / 23.0V")})}},
         Reread::Button,
         IDC_BUTTON_SET_STARTUP_SHUTDOWN_OPTION},
        // System 2
        {1,
         "GetDelayTimeOption",
         4,
         {{0, IDC_EDIT_DELAY_OFF_TIME,
           Table({L"20 sec", L"1 Min", L"5 Mins", L"10 Mins", L"30 Mins", L"1 Hour", L"6 Hours",
                  L"18 Hours"})},
          {1, IDC_EDIT_DELAY_ON_TIME,
           Table({L"10 sec", L"30 sec", L"1 Min", L"5 Mins", L"10 Mins", L"15 Mins", L"30 Mins",
                  L"1 Hour"})},
          {2, IDC_EDIT_POWER_OFF_DELAY, kEnable},
          {3, IDC_EDIT_POWER_ON_DELAY, kEnable}},
         Reread::Button,
         IDC_BUTTON_SET_DELAY_TIME_OPTION},
        {1,
         "GetRTCStatus",
         1,
         {{0, IDC_EDIT_RTC_WAKE_UP, kEnable}},
         Reread::Button,
         IDC_BUTTON_SET_RTC_CONTROL},
        {1,
         "GetAlarmTimer",
         3,
         {{0, IDC_EDIT_ALARM_HOUR, kNumber},
          {1, IDC_EDIT_ALARM_MIN, kNumber},
          {2, IDC_EDIT_ALARM_SEC, kNumber}},
         Reread::Button,
         IDC_BUTTON_SET_WAKE_UP_TIMER},
        // I/O
        {2,
         "GetGPOStatus",
         4,
         {{0, IDC_EDIT_GPO1, kLevel},
          {1, IDC_EDIT_GPO2, kLevel},
          {2, IDC_EDIT_GPO3, kLevel},
          {3, IDC_EDIT_GPO4, kLevel}},
         Reread::Button,
         IDC_BUTTON_SET_GPO},
        {2,
         "GetGPIStatus",
         5,
         {{0, IDC_EDIT_GPI1, kLevel},
          {1, IDC_EDIT_GPI2, kLevel},
          {2, IDC_EDIT_GPI3, kLevel},
          {3, IDC_EDIT_GPI4, kLevel},
          {4, IDC_EDIT_GPI5, kLevel}},
         Reread::LivePoll},
        {2,
         "GetWakeOnLanStatus",
         1,
         {{0, IDC_EDIT_WAKE_ON_LAN, kEnable}},
         Reread::Button,
         IDC_BUTTON_SET_WAKE_ON_LAN},
        {2,
         "GetExternal12VStatus",
         1,
         {{0, IDC_EDIT_EXTERNAL_12V, kEnable}},
         Reread::Button,
         IDC_BUTTON_SET_EXTERNAL_12V},
        {2,
         "GetProgramLEDStatus",
         1,
         {{0, IDC_EDIT_PROGRAM_LED, Table({L"LED OFF", L"LED ON"})}},
         Reread::Button,
         IDC_BUTTON_SET_PROGRAM_LED},
        // Module
        {3,
         "GetWWANStatus",
         2,
         {{0, IDC_EDIT_WWAN1, kEnable}, {1, IDC_EDIT_WWAN_WAKEUP1, kEnable}},
         Reread::Button,
         IDC_BUTTON_SET_WWAN},
        {3,
         "GetSIMCardStatus",
         1,
         {{0, IDC_EDIT_SIM_CARD, Table({L"SIM Card 1", L"SIM Card 2"})}},
         Reread::Button,
         IDC_BUTTON_SET_SIM_CARD},
        // The third and fourth values have no field.
        {3,
         "GetWiFiStatus",
         4,
         {{0, IDC_EDIT_WIFI_CN4, kEnable}, {1, IDC_EDIT_WIFI_CN7, kEnable}},
         Reread::Button,
         IDC_BUTTON_SET_WIFI},
        {3, "GetBTStatus", 1, {{0, IDC_EDIT_BT, kEnable}}, Reread::Button, IDC_BUTTON_SET_BT},
        {3, "GetGPSStatus", 1, {{0, IDC_EDIT_GPS, kEnable}}, Reread::Button, IDC_BUTTON_SET_GPS},
    };
    return reads;
}

// Every valid code of every table, the first code past each table (2, 4 and 8), -1 and the
// extremes.
const int kValues[] = {INT_MIN, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, INT_MAX};
constexpr int kValueCount = static_cast<int>(std::size(kValues));

// Output i of every read in round r: each output meets every value, and the outputs of one read
// differ, so that two fields swapped would show.
int ValueOf(int round, int output)
{
    return kValues[(round + output) % kValueCount];
}

class RobustnessValuesTest : public MainWindowTest
{
protected:
    CWnd& PageOf(int tab)
    {
        CWnd* const pages[] = {&dlg->m_dlgTab1, &dlg->m_dlgTab2, &dlg->m_dlgTab3, &dlg->m_dlgTab4};
        return *pages[tab];
    }

    void AnswerEveryRead(int round)
    {
        for (const Read& read : AllReads())
        {
            std::vector<int> outputs;
            for (int i = 0; i < read.outputs; ++i)
                outputs.push_back(ValueOf(round, i));
            device.Answer(read.operation, 1, outputs);
        }
    }

    // A field no read has written since shows this, not a text of an earlier round.
    void MarkEveryFieldStale()
    {
        for (const Read& read : AllReads())
            for (const Field& field : read.fields)
                ::SetDlgItemTextW(PageOf(read.tab).m_hWnd, field.id, L"stale");
    }

    void ExpectFields(int round, bool (*checked)(const Read&))
    {
        for (const Read& read : AllReads())
        {
            if (!checked(read))
                continue;
            for (const Field& field : read.fields)
            {
                const int value = ValueOf(round, field.output);
                EXPECT_EQ(ControlText(PageOf(read.tab), field.id), field.text(value))
                    << read.operation << " output " << field.output << " = " << value;
            }
        }
    }
};
} // namespace

TEST_F(RobustnessValuesTest, EveryReadShowsTheExactTextOfEveryValue)
{
    Open();
    for (int round = 0; round < kValueCount; ++round)
    {
        SCOPED_TRACE(::testing::Message() << "round " << round);

        // The staged refresh of each page: "Load Default" starts them all over.
        AnswerEveryRead(round);
        MarkEveryFieldStale();
        SelectTab(0);
        Click(*dlg, IDC_BUTTON_LOAD_DEFAULT);
        for (int tab = 0; tab < 4; ++tab)
        {
            SelectTab(tab);
            FinishStagedRefresh();
        }
        ExpectFields(round, [](const Read&) { return true; });

        // The same values through the other reads: each Set's re-read, "Get" and the live polls.
        const int next = (round + 1) % kValueCount;
        AnswerEveryRead(next);
        MarkEveryFieldStale();
        for (int tab = 0; tab < 4; ++tab)
        {
            SelectTab(tab);
            for (const Read& read : AllReads())
                if (read.tab == tab && read.reread == Reread::Button)
                    Click(PageOf(tab), read.button);
            Advance(400);
        }
        ExpectFields(next, [](const Read& read) { return read.reread != Reread::None; });
    }
    EXPECT_EQ(seams.boxes.boxes.size(), static_cast<size_t>(kValueCount)) << "only Load Default's";
}

namespace
{
struct BiosBytesCase
{
    const char* label;
    std::string bytes; // what the library copies into the 32-byte buffer, as far as it fits
};

void PrintTo(const BiosBytesCase& c, std::ostream* os)
{
    *os << c.label;
}

std::string Bytes(unsigned char first, size_t count)
{
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(first + i));
    return bytes;
}

class RobustnessBiosTest : public MainWindowTest,
                           public ::testing::WithParamInterface<BiosBytesCase>
{
};
} // namespace

TEST_P(RobustnessBiosTest, BytesThatAreNoTextShowAtMostThirtyOneCharacters)
{
    const std::string& bytes = GetParam().bytes;
    device.SetBiosBytes(bytes);
    Open();
    const std::wstring shown = ControlText(dlg->m_dlgTab1, IDC_EDIT_BIOS_VERSION);

    // What the system makes of the bytes before the first NUL, within the first 31.
    const int length = static_cast<int>(strnlen(bytes.c_str(), std::min<size_t>(bytes.size(), 31)));
    std::wstring expected(64, L'\0');
    expected.resize(::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, expected.data(), 64));
    EXPECT_LE(shown.size(), 31u);
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, RobustnessBiosTest,
    ::testing::Values(BiosBytesCase{"HighBytes80To9F", Bytes(0x80, 32)},
                      BiosBytesCase{"HighBytesE0ToFF", Bytes(0xE0, 32)},
                      BiosBytesCase{"AllFF", std::string(32, '\xFF')},
                      BiosBytesCase{"ControlBytes", Bytes(0x01, 32)},
                      // Two-byte sequences cut by the 31-byte limit.
                      BiosBytesCase{"PairsCutInTheMiddle",
                                    []
                                    {
                                        std::string s;
                                        for (int i = 0; i < 16; ++i)
                                            s += "\xC3\xA9";
                                        return s;
                                    }()},
                      BiosBytesCase{"GarbageThenNulThenMore",
                                    std::string("\x81\x8D\x8F\x90\x9D\0\xFF\xFE\xFD", 9)}),
    [](const auto& info) { return info.param.label; });
