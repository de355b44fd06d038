// The "Module" page: its lists, its staged refresh, its reads and its Set commands.
#include "tests/support/PageFixture.h"

#include <algorithm>
#include <set>
#include <utility>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace
{
// The five groups' Get and Set operations, handed to the fixture as this page's own device calls.
const std::set<std::string> kModuleOperations = {
    "GetWWANStatus",  "SetWWANControl", "GetSIMCardStatus", "SetSIMCardSelect", "GetWiFiStatus",
    "SetWiFiControl", "GetBTStatus",    "SetBTControl",     "GetGPSStatus",     "SetGPSControl",
};

// The seven edit fields the reads fill; each must start empty and only a successful read gives it
// a device text.
const int kModuleFields[] = {IDC_EDIT_WWAN1,    IDC_EDIT_WWAN_WAKEUP1, IDC_EDIT_WIFI_CN4,
                             IDC_EDIT_WIFI_CN7, IDC_EDIT_SIM_CARD,     IDC_EDIT_BT,
                             IDC_EDIT_GPS};

// Each list's items are in device-code order, so an index is the value a Set sends. The third
// number is the index selected when the page opens. The AsStarted Set cases show it:
// SetWWANControl gets {1, 0} from WWAN1 at 1 and its wakeup list at 0.
const ChoiceList kModuleLists[] = {
    {IDC_COMBO_WWAN1, {L"Disable", L"Enable"}, 1},
    {IDC_COMBO_WWAN_WAKEUP1, {L"Disable", L"Enable"}, 0},
    {IDC_COMBO_SIM_CARD, {L"SIM Card 1", L"SIM Card 2"}, 0},
    {IDC_COMBO_WIFI_CN4, {L"Disable", L"Enable"}, 1},
    {IDC_COMBO_WIFI_CN7, {L"Disable", L"Enable"}, 1},
    {IDC_COMBO_BT, {L"Disable", L"Enable"}, 1},
    {IDC_COMBO_GPS, {L"Disable", L"Enable"}, 1},
};

// The page is tab 3, the index SelectTab uses to come back to it.
class ModulePageTest : public PageTest
{
protected:
    ModulePageTest()
        : PageTest(3, kModuleOperations, {std::begin(kModuleFields), std::end(kModuleFields)})
    {
    }
};
} // namespace

TEST_F(ModulePageTest, ListsKeepTheirItemsInDeviceOrderAndFieldsStartEmpty)
{
    // Opening alone must not reach the device: no call of this page's operations may happen until
    // the page is shown.
    Open();
    ExpectLists(kModuleLists);
    for (int id : kModuleFields)
        EXPECT_EQ(ControlText(Page(), id), L"") << "field " << id;
    EXPECT_THAT(PageCallNames(), IsEmpty());
}

TEST_F(ModulePageTest, StagedRefreshFillsGroupByGroupOnceAndPollsNothing)
{
    // Answers are queued before the page is shown, because the first read comes on a timer after
    // showing. The first value of GetWWANStatus, 1, shows as "Enable" in IDC_EDIT_WWAN1 and the
    // second, 0, as "Disable" in the wakeup field.
    device.Answer("GetWWANStatus", 1, {1, 0});
    device.Answer("GetSIMCardStatus", 1, {1});
    device.Answer("GetWiFiStatus", 1, {0, 1, 0, 0});
    device.Answer("GetBTStatus", 1, {1});
    device.Answer("GetGPSStatus", 1, {0});
    OpenOnPage();
    // One group per tick: WWAN 10 ms after showing, then SIM card, WiFi, BT and GPS each 100 ms
    // after the one before. The returned texts are kept to check the second showing.
    // GetSIMCardStatus {1} maps to "SIM Card 2", an index-plus-one name.
    const FieldTexts filled = CheckSchedule({
        {10, "GetWWANStatus", {{IDC_EDIT_WWAN1, L"Enable"}, {IDC_EDIT_WWAN_WAKEUP1, L"Disable"}}},
        {100, "GetSIMCardStatus", {{IDC_EDIT_SIM_CARD, L"SIM Card 2"}}},
        {100, "GetWiFiStatus", {{IDC_EDIT_WIFI_CN4, L"Disable"}, {IDC_EDIT_WIFI_CN7, L"Enable"}}},
        {100, "GetBTStatus", {{IDC_EDIT_BT, L"Enable"}}},
        {100, "GetGPSStatus", {{IDC_EDIT_GPS, L"Disable"}}},
    });
    // Both timers of the staged refresh are disarmed once GPS is read, so the refresh ends instead
    // of repeating.
    EXPECT_FALSE(seams.timers.IsArmed(Page().m_hWnd, 1));
    EXPECT_FALSE(seams.timers.IsArmed(Page().m_hWnd, 2));

    // Nothing follows, and while "Module" is shown the I/O page's poll count stands still.
    const int ioCount = CIOPage::s_nLivePollCount;
    device.ClearCalls();
    Advance(2000);
    EXPECT_THAT(PageCallNames(), IsEmpty());
    EXPECT_EQ(CIOPage::s_nLivePollCount, ioCount);

    // A later showing reads nothing and keeps what the fields show.
    SelectTab(0);
    SelectTab(3);
    Advance(2000);
    EXPECT_THAT(PageCallNames(), IsEmpty());
    ExpectFields(filled);
}

namespace
{
// Parameterised reads. Each case gives a stage index in refresh order (0 WWAN to 4 GPS), the
// operation, the result it returns, the values it writes and the field texts expected.
class ModuleReadTest : public ModulePageTest, public ::testing::WithParamInterface<ReadCase>
{
};
} // namespace

TEST_P(ModuleReadTest, ReadWritesOnlyItsOwnFields)
{
    CheckRead(GetParam());
}

// Only result 1 counts as success: 0, -1 and 2 all turn the group's fields to "?". A value other
// than 0 or 1, such as 7, -1 or 3, shows "Undefined". WiFi writes four values but only the first
// two reach fields. BtWritesNothing succeeds without writing a value and shows "Disable", so the
// page's value starts at zero.
INSTANTIATE_TEST_SUITE_P(
    Reads, ModuleReadTest,
    ::testing::Values(
        ReadCase{"WwanWakeupUndefined",
                 0,
                 "GetWWANStatus",
                 1,
                 {1, 7},
                 {{IDC_EDIT_WWAN1, L"Enable"}, {IDC_EDIT_WWAN_WAKEUP1, L"Undefined"}}},
        ReadCase{"WwanFails",
                 0,
                 "GetWWANStatus",
                 0,
                 {1, 1},
                 {{IDC_EDIT_WWAN1, L"?"}, {IDC_EDIT_WWAN_WAKEUP1, L"?"}}},
        ReadCase{"SimCardOne", 1, "GetSIMCardStatus", 1, {0}, {{IDC_EDIT_SIM_CARD, L"SIM Card 1"}}},
        ReadCase{"SimCardTwo", 1, "GetSIMCardStatus", 1, {1}, {{IDC_EDIT_SIM_CARD, L"SIM Card 2"}}},
        ReadCase{
            "SimCardUndefined", 1, "GetSIMCardStatus", 1, {2}, {{IDC_EDIT_SIM_CARD, L"Undefined"}}},
        ReadCase{"SimCardFails", 1, "GetSIMCardStatus", -1, {1}, {{IDC_EDIT_SIM_CARD, L"?"}}},
        ReadCase{"WiFiIgnoresItsLastTwoValues",
                 2,
                 "GetWiFiStatus",
                 1,
                 {1, 0, 7, 7},
                 {{IDC_EDIT_WIFI_CN4, L"Enable"}, {IDC_EDIT_WIFI_CN7, L"Disable"}}},
        ReadCase{"WiFiNegativeUndefined",
                 2,
                 "GetWiFiStatus",
                 1,
                 {-1, 1},
                 {{IDC_EDIT_WIFI_CN4, L"Undefined"}, {IDC_EDIT_WIFI_CN7, L"Enable"}}},
        ReadCase{"WiFiFails",
                 2,
                 "GetWiFiStatus",
                 2,
                 {1, 1, 1, 1},
                 {{IDC_EDIT_WIFI_CN4, L"?"}, {IDC_EDIT_WIFI_CN7, L"?"}}},
        ReadCase{"BtWritesNothing", 3, "GetBTStatus", 1, {}, {{IDC_EDIT_BT, L"Disable"}}},
        ReadCase{"BtFails", 3, "GetBTStatus", 0, {1}, {{IDC_EDIT_BT, L"?"}}},
        ReadCase{"GpsEnabled", 4, "GetGPSStatus", 1, {1}, {{IDC_EDIT_GPS, L"Enable"}}},
        ReadCase{"GpsUndefined", 4, "GetGPSStatus", 1, {3}, {{IDC_EDIT_GPS, L"Undefined"}}}),
    [](const auto& info) { return info.param.label; });

namespace
{
// Parameterised Set cases, checked against the lists' starting selections in kModuleLists.
class ModuleSetTest : public ModulePageTest, public ::testing::WithParamInterface<SetCase>
{
};
} // namespace

TEST_P(ModuleSetTest, SetPassesTheListIndexesAndReportsInTheStatusLine)
{
    CheckSet(GetParam(), kModuleLists);
}

// Each case gives the button, the list selections changed before the click, the Set operation with
// its result and the exact values it must receive, and the status line. Then come the re-read
// operation with its answer and the fields expected. An unselected list (-1) passes -1 unchanged.
// WiFi always sends two trailing 1s after its two list indexes. A failing Set reports "Failed!!!".
// A successful Set whose re-read fails still reports success and leaves "?" in its fields.
INSTANTIATE_TEST_SUITE_P(
    Sets, ModuleSetTest,
    ::testing::Values(SetCase{"WwanAsStarted",
                              IDC_BUTTON_SET_WWAN,
                              {},
                              "SetWWANControl",
                              1,
                              {1, 0},
                              L"Set WWAN Control Success.",
                              "GetWWANStatus",
                              1,
                              {0, 1},
                              {{IDC_EDIT_WWAN1, L"Disable"}, {IDC_EDIT_WWAN_WAKEUP1, L"Enable"}}},
                      SetCase{"WwanChangedFails",
                              IDC_BUTTON_SET_WWAN,
                              {{IDC_COMBO_WWAN1, 0}, {IDC_COMBO_WWAN_WAKEUP1, 1}},
                              "SetWWANControl",
                              0,
                              {0, 1},
                              L"Set WWAN Control Failed!!!",
                              "GetWWANStatus",
                              1,
                              {},
                              {}},
                      SetCase{"WiFiAsStarted",
                              IDC_BUTTON_SET_WIFI,
                              {},
                              "SetWiFiControl",
                              1,
                              {1, 1, 1, 1},
                              L"Set WiFi Control Success.",
                              "GetWiFiStatus",
                              1,
                              {1, 0},
                              {{IDC_EDIT_WIFI_CN4, L"Enable"}, {IDC_EDIT_WIFI_CN7, L"Disable"}}},
                      SetCase{"WiFiChangedAndUnselectedFails",
                              IDC_BUTTON_SET_WIFI,
                              {{IDC_COMBO_WIFI_CN4, 0}, {IDC_COMBO_WIFI_CN7, -1}},
                              "SetWiFiControl",
                              2,
                              {0, -1, 1, 1},
                              L"Set WiFi Control Failed!!!",
                              "GetWiFiStatus",
                              1,
                              {},
                              {}},
                      SetCase{"WiFiRereadFails",
                              IDC_BUTTON_SET_WIFI,
                              {{IDC_COMBO_WIFI_CN7, 0}},
                              "SetWiFiControl",
                              1,
                              {1, 0, 1, 1},
                              L"Set WiFi Control Success.",
                              "GetWiFiStatus",
                              0,
                              {},
                              {{IDC_EDIT_WIFI_CN4, L"?"}, {IDC_EDIT_WIFI_CN7, L"?"}}},
                      SetCase{"SimCardAsStarted",
                              IDC_BUTTON_SET_SIM_CARD,
                              {},
                              "SetSIMCardSelect",
                              1,
                              {0},
                              L"Set SIM Card Select Success.",
                              "GetSIMCardStatus",
                              1,
                              {1},
                              {{IDC_EDIT_SIM_CARD, L"SIM Card 2"}}},
                      SetCase{"SimCardChangedFails",
                              IDC_BUTTON_SET_SIM_CARD,
                              {{IDC_COMBO_SIM_CARD, 1}},
                              "SetSIMCardSelect",
                              -1,
                              {1},
                              L"Set SIM Card Select Failed!!!",
                              "GetSIMCardStatus",
                              1,
                              {},
                              {}},
                      SetCase{"BtAsStarted",
                              IDC_BUTTON_SET_BT,
                              {},
                              "SetBTControl",
                              1,
                              {1},
                              L"Set BT Control Success.",
                              "GetBTStatus",
                              1,
                              {1},
                              {{IDC_EDIT_BT, L"Enable"}}},
                      SetCase{"BtUnselectedSucceeds",
                              IDC_BUTTON_SET_BT,
                              {{IDC_COMBO_BT, -1}},
                              "SetBTControl",
                              1,
                              {-1},
                              L"Set BT Control Success.",
                              "GetBTStatus",
                              1,
                              {4},
                              {{IDC_EDIT_BT, L"Undefined"}}},
                      SetCase{"GpsAsStarted",
                              IDC_BUTTON_SET_GPS,
                              {},
                              "SetGPSControl",
                              1,
                              {1},
                              L"Set GPS Control Success.",
                              "GetGPSStatus",
                              1,
                              {0},
                              {{IDC_EDIT_GPS, L"Disable"}}},
                      SetCase{"GpsChangedFails",
                              IDC_BUTTON_SET_GPS,
                              {{IDC_COMBO_GPS, 0}},
                              "SetGPSControl",
                              0,
                              {0},
                              L"Set GPS Control Failed!!!",
                              "GetGPSStatus",
                              1,
                              {},
                              {}}),
    [](const auto& info) { return info.param.label; });

// A Set click runs at once, between timer ticks. Whichever write to a field comes last wins,
// whether it is the Set's re-read or the staged read.
TEST_F(ModulePageTest, SetDuringTheStagedRefreshRunsBetweenTicksAndTheLaterWriteStands)
{
    // Only SIM card and WiFi get standing answers here; the other groups' reads are made but their
    // texts are not checked.
    device.Answer("GetSIMCardStatus", 1, {0});
    device.Answer("GetWiFiStatus", 1, {1, 1});
    OpenOnPage();
    // Ticks 10 and 110 run the WWAN read and then the SIM card read, which shows "SIM Card 1" from
    // the answer {0}.
    Advance(10);  // WWAN
    Advance(100); // SIM card
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_SIM_CARD), L"SIM Card 1");

    // After the staged SIM card read: the Set's re-read comes later and stands.
    device.AnswerOnce("GetSIMCardStatus", 1, {1});
    Click(Page(), IDC_BUTTON_SET_SIM_CARD);
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_SIM_CARD), L"SIM Card 2");

    // Before the staged WiFi read: that read comes later and stands.
    device.AnswerOnce("GetWiFiStatus", 1, {0, 0});
    Click(Page(), IDC_BUTTON_SET_WIFI);
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_WIFI_CN4), L"Disable");
    Advance(100);
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_WIFI_CN4), L"Enable");
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_WIFI_CN7), L"Enable");
    // The remaining 200 ms run the BT and GPS stages, ending the refresh.
    Advance(200);

    // No stage reads the SIM card again, so the value from the Set's re-read still stands.
    EXPECT_EQ(ControlText(Page(), IDC_EDIT_SIM_CARD), L"SIM Card 2");
    // The full order: each Set with its re-read falls between the stages. WiFi is read twice, once
    // for the Set and once by its own stage.
    EXPECT_THAT(PageCallNames(),
                ElementsAre("GetWWANStatus", "GetSIMCardStatus", "SetSIMCardSelect",
                            "GetSIMCardStatus", "SetWiFiControl", "GetWiFiStatus", "GetWiFiStatus",
                            "GetBTStatus", "GetGPSStatus"));
    // The status line keeps the message of the last Set.
    EXPECT_EQ(Status(), L"Set WiFi Control Success.");
}
