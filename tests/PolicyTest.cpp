// The administrator's policies, the one that turns changes off and the one that sets settings: how
// they are read and what the window then allows.
#include "support/Files.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestPolicy.h"

namespace
{
// How a hive holds the value.
enum class Held
{
    Missing,
    Zero,
    One,
    Text, // "1", of the wrong type
};

// Missing writes nothing, so a value is absent only if the caller clears the policy first. Zero
// and One are stored as DWORDs; Text stores the string "1" under the same root.
void Put(TestPolicy& policy, HKEY root, Held held)
{
    if (held == Held::Zero || held == Held::One)
        policy.Dword(root, held == Held::One ? 1 : 0);
    else if (held == Held::Text)
        policy.String(root, L"1");
}

// Row n lists the Set buttons of TabPage(n) for n from 0 to 3. Shorter rows are zero-padded to
// five, and ChangeButtons skips the zeros, so no listed control may have the ID 0.
const int kSetButtons[4][5] = {
    {IDC_BUTTON_SET_STARTUP_SHUTDOWN_OPTION},
    {IDC_BUTTON_SET_DELAY_TIME_OPTION, IDC_BUTTON_SET_RTC_CONTROL, IDC_BUTTON_SET_WAKE_UP_TIMER},
    {IDC_BUTTON_SET_GPO, IDC_BUTTON_SET_WAKE_ON_LAN, IDC_BUTTON_SET_PROGRAM_LED,
     IDC_BUTTON_SET_EXTERNAL_12V},
    {IDC_BUTTON_SET_WWAN, IDC_BUTTON_SET_WIFI, IDC_BUTTON_SET_SIM_CARD, IDC_BUTTON_SET_BT,
     IDC_BUTTON_SET_GPS},
};

class PolicyWindowTest : public MainWindowTest
{
protected:
    static bool Enabled(const CWnd* parent, int nID) { return Enabled(*parent, nID); }
    // Asks Win32 for the child's enabled state through the dialog's handle, so the check sees the
    // real window and not any flag kept by the page.
    static bool Enabled(const CWnd& parent, int nID)
    {
        return ::IsWindowEnabled(::GetDlgItem(parent.m_hWnd, nID)) != FALSE;
    }
    // Every button that changes the device, with its window.
    std::vector<std::pair<CWnd*, int>> ChangeButtons()
    {
        // Load Default and Save belong to the main dialog itself; each tab button is then paired
        // with its own page so that Enabled and Click address the right parent.
        std::vector<std::pair<CWnd*, int>> buttons = {{dlg.get(), IDC_BUTTON_LOAD_DEFAULT},
                                                      {dlg.get(), IDC_BUTTON_SAVE}};
        for (int nTab = 0; nTab < 4; ++nTab)
            for (int id : kSetButtons[nTab])
                if (id)
                    buttons.emplace_back(&TabPage(nTab), id);
        return buttons;
    }

    // Written by each test before Open, so the window reads the policy while it starts.
    TestPolicy policy;
};
} // namespace

TEST(ChangePolicyTest, TheMachinesDwordWinsAndAValueOfAnotherTypeCountsAsMissing)
{
    // Each case gives the expected result. A machine DWORD decides even when it is zero: Zero with
    // user One stays on. Text under the machine counts as absent, so Text with user One is off
    // through the user value.
    const struct
    {
        Held machine;
        Held user;
        bool off;
    } cases[] = {
        {Held::Missing, Held::Missing, false}, {Held::One, Held::Missing, true},
        {Held::Zero, Held::Missing, false},    {Held::Missing, Held::One, true},
        {Held::Missing, Held::Zero, false},    {Held::Zero, Held::One, false},
        {Held::One, Held::Zero, true},         {Held::Text, Held::Missing, false},
        {Held::Text, Held::One, true},         {Held::Missing, Held::Text, false},
    };
    TestPolicy policy;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "machine " << int(c.machine) << ", user " << int(c.user));
        // Clearing first is what keeps a Missing case missing; otherwise the previous case's value
        // would remain.
        policy.Clear();
        Put(policy, HKEY_LOCAL_MACHINE, c.machine);
        Put(policy, HKEY_CURRENT_USER, c.user);
        EXPECT_EQ(ChangesTurnedOff(), c.off);
    }
}

// Each value alone: what it sets, or the one message that names it and says why it is ignored.
TEST(SettingsPolicyTest, EachValueIsTakenByTextOrCodeOrSaidAndIgnored)
{
    // The largest DWORD, which the expected problem prints unsigned as 4294967295.
    const DWORD kAll = 0xFFFFFFFF;
    const char binary[] = "\x01";
    // The literal's explicit zero plus its own terminator end the multi-string: 8 wide characters,
    // so sizeof gives 16 bytes.
    const wchar_t multi[] = L"Enable\0";
    const struct
    {
        const wchar_t* name;
        DWORD type;
        const void* data;
        // Byte count. The REG_SZ cases count the terminator, so L"Enable" is (6+1)*2 = 14 and L""
        // is 2. "SIM Card 2" is 10 characters, 20 bytes, with no terminator.
        DWORD size;
        const char* setting; // nullptr: ignored
        int code;
        // Expected start of the single problem, after "the policy value ". It may be a prefix
        // only, as in the REG_MULTI_SZ case.
        const char* problem;
    } cases[] = {
        {L"gps", REG_SZ, L"Enable", 14, "gps", 1, nullptr},
        {L"GPS", REG_SZ, L"  disable ", 22, "gps", 0, nullptr},
        {L"program_led", REG_SZ, L"LED ON", 14, "program_led", 1, nullptr},
        {L"wakeup_hour", REG_SZ, L"23", 6, "wakeup_hour", 23, nullptr},
        {L"wakeup_hour", REG_SZ, L"24", 6, nullptr, 0,
         "\"wakeup_hour\" is ignored: \"24\" is not allowed; allowed values: a whole number from "
         "0 to 23"},
        {L"gps", REG_SZ, L"Maybe", 12, nullptr, 0,
         "\"gps\" is ignored: \"Maybe\" is not allowed; allowed values: 0 \"Disable\", 1 "
         "\"Enable\""},
        // Written without its zero.
        {L"sim_card", REG_SZ, L"SIM Card 2", 20, "sim_card", 1, nullptr},
        {L"gps", REG_SZ, L"", 2, nullptr, 0, "\"gps\" is ignored: \"\" is not allowed"},
        {L"delay_off_time", REG_DWORD, &kAll, 4, nullptr, 0,
         "\"delay_off_time\" is ignored: \"4294967295\" is not allowed"},
        {L"gps", REG_BINARY, binary, 1, nullptr, 0,
         "\"gps\" is ignored: it is neither the value's text (REG_SZ) nor its code (REG_DWORD)"},
        {L"gps", REG_MULTI_SZ, multi, sizeof multi, nullptr, 0,
         "\"gps\" is ignored: it is neither"},
        {L"gpss", REG_SZ, L"Enable", 14, nullptr, 0,
         "\"gpss\" is ignored: no setting has that name"},
        {L"ignition", REG_SZ, L"On", 6, nullptr, 0,
         "\"ignition\" is ignored: ignition cannot be set"},
    };
    TestPolicy policy;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.name) + " of type " + std::to_string(c.type));
        policy.Clear();
        policy.SetValue(c.name, c.type, c.data, c.size);
        const SettingsPolicy read = ReadSettingsPolicy();
        if (c.setting)
        {
            ASSERT_EQ(read.values.size(), 1u);
            EXPECT_EQ(read.values[0].setting, FindSetting(c.setting));
            EXPECT_EQ(read.values[0].code, c.code);
            EXPECT_TRUE(read.problems.empty()) << read.problems[0];
            continue;
        }
        EXPECT_TRUE(read.values.empty());
        ASSERT_EQ(read.problems.size(), 1u);
        // rfind from position 0 returning 0 is a starts-with test, so the message may say more
        // after the expected text.
        EXPECT_EQ(read.problems[0].rfind(std::string("the policy value ") + c.problem, 0), 0u)
            << read.problems[0];
    }
}

TEST(SettingsPolicyTest, TheOthersHoldBesideAnIgnoredValueInTheModelsOrder)
{
    TestPolicy policy;
    // With no key at all and with an empty key, nothing is read; the empty key also gives no
    // problem.
    EXPECT_TRUE(ReadSettingsPolicy().values.empty()) << "no key";
    policy.CreateSettingsKey();
    const SettingsPolicy empty = ReadSettingsPolicy();
    EXPECT_TRUE(empty.values.empty());
    EXPECT_TRUE(empty.problems.empty());

    // bluetooth with code 7 is the one ignored value. The three others are written in one order
    // and must come back in the model's order, power_off_delay, gpo2, gps.
    policy.SetCode(L"gps", 1);
    policy.SetText(L"gpo2", L"High");
    policy.SetCode(L"bluetooth", 7);
    policy.SetText(L"power_off_delay", L"Enable");
    const SettingsPolicy read = ReadSettingsPolicy();
    ASSERT_EQ(read.values.size(), 3u);
    EXPECT_STREQ(read.values[0].setting->name, "power_off_delay");
    EXPECT_STREQ(read.values[1].setting->name, "gpo2");
    EXPECT_STREQ(read.values[2].setting->name, "gps");
    // The text "High" is read as code 1. An ignored setting has no code, so CodeOf gives nullopt
    // for bluetooth.
    EXPECT_EQ(read.CodeOf(*FindSetting("gpo2")), 1);
    EXPECT_EQ(read.CodeOf(*FindSetting("bluetooth")), std::nullopt);
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_NE(read.problems[0].find("\"bluetooth\""), std::string::npos);
}

TEST_F(PolicyWindowTest, EveryValueIsShownButNothingThatChangesTheDeviceCanBePressed)
{
    // A machine DWORD of 1 turns changes off.
    policy.Dword(HKEY_LOCAL_MACHINE, 1);
    device.Answer("GetGPOStatus", 1, {1, 0, 1, 0});
    Open();
    // The disabled buttons have a visible reason, which a tab change keeps.
    EXPECT_EQ(Status(), L"Changes are turned off by the administrator.");
    EXPECT_TRUE(StatusShown());
    for (const auto& [pParent, id] : ChangeButtons())
        EXPECT_FALSE(Enabled(*pParent, id)) << "button " << id;
    // Reading stays allowed: Get is not one of the change buttons.
    EXPECT_TRUE(Enabled(dlg->m_dlgTab1, IDC_BUTTON_GET));

    SelectTab(2);
    FinishStagedRefresh();
    // GPO1 shows the device's first GPO value, 1, as "High" once the staged refresh of the page is
    // through.
    EXPECT_EQ(ControlText(dlg->m_dlgTab3, IDC_EDIT_GPO1), L"High");
    EXPECT_EQ(Status(), L"Changes are turned off by the administrator.");
    EXPECT_TRUE(StatusShown());

    // A click that reaches a handler all the same sends nothing.
    device.ClearCalls();
    for (const auto& [pParent, id] : ChangeButtons())
        Click(*pParent, id);
    for (const DeviceCall& call : device.Calls())
        EXPECT_EQ(call.name.rfind("Get", 0), 0u) << call.name;
    EXPECT_TRUE(seams.boxes.boxes.empty());
}

TEST_F(PolicyWindowTest, ChangesStayOnWithTheValueZeroOrOfAnotherType)
{
    for (Held held : {Held::Zero, Held::Text})
    {
        policy.Clear();
        Put(policy, HKEY_LOCAL_MACHINE, held);
        Open();
        for (const auto& [pParent, id] : ChangeButtons())
            EXPECT_TRUE(Enabled(*pParent, id)) << "button " << id;
        EXPECT_NE(Status(), L"Changes are turned off by the administrator.");
        EXPECT_FALSE(StatusShown());
        ::DestroyWindow(dlg->m_hWnd);
        dlg.reset();
        theApp.m_pMainWnd = nullptr;
    }
}

TEST_F(PolicyWindowTest, ASettingSetByPolicyShowsTheDeviceAndSendsThePolicysValue)
{
    policy.SetText(L"gpo2", L"High");
    policy.SetCode(L"wifi_cn4", 0);
    policy.SetText(L"wifi_cn7", L"Disable");
    policy.SetText(L"gps", L"Enable");
    policy.SetText(L"gpss", L"Enable"); // said by quorvexctl, not here
    device.Answer("GetGPOStatus", 1, {0, 0, 0, 0});
    Open();
    EXPECT_EQ(Status(), L"Some settings are set by your administrator.");
    EXPECT_TRUE(StatusShown());

    // TabPage(2) holds the GPO combos and fields checked below.
    CDialog& io = TabPage(2);
    EXPECT_FALSE(Enabled(io, IDC_COMBO_GPO2));
    // The policy text "High" selects item 1.
    EXPECT_EQ(Selection(io, IDC_COMBO_GPO2), 1);
    EXPECT_TRUE(Enabled(io, IDC_COMBO_GPO1));
    // The button stays usable because only GPO2 is fixed; GPO1 can still be chosen.
    EXPECT_TRUE(Enabled(io, IDC_BUTTON_SET_GPO)) << "partly set by the policy";
    CDialog& module = TabPage(3);
    EXPECT_FALSE(Enabled(module, IDC_COMBO_GPS));
    EXPECT_EQ(Selection(module, IDC_COMBO_GPS), 1);
    EXPECT_FALSE(Enabled(module, IDC_BUTTON_SET_GPS));
    // Both WiFi values come from the policy, so the WiFi Set button is off, while wifi_cn4's code
    // 0 selects item 0.
    EXPECT_FALSE(Enabled(module, IDC_BUTTON_SET_WIFI));
    EXPECT_EQ(Selection(module, IDC_COMBO_WIFI_CN4), 0);
    EXPECT_TRUE(Enabled(module, IDC_BUTTON_SET_BT));
    EXPECT_TRUE(Enabled(dlg.get(), IDC_BUTTON_LOAD_DEFAULT));

    SelectTab(2);
    FinishStagedRefresh();
    // The device answered 0 for every GPO, so the field says "Low" although the policy sets GPO2
    // to High.
    EXPECT_EQ(ControlText(io, IDC_EDIT_GPO2), L"Low") << "the field shows the device";
    SelectItem(io, IDC_COMBO_GPO1, 0);
    device.ClearCalls();
    Click(io, IDC_BUTTON_SET_GPO);
    ASSERT_FALSE(device.Calls().empty());
    EXPECT_EQ(device.Calls()[0].name, "SetGPOControl");
    // GPO1 carries the user's 0 and GPO2 the policy's 1, not the combo's or the device's value.
    EXPECT_EQ(device.Calls()[0].inputs, (std::vector<int>{0, 1, 1, 1}));
    // A Set says its outcome there as always; the next tab brings the notice back.
    EXPECT_EQ(Status(), L"Set GPO Success.");
    // A tab change brings the administrator notice back after the Set message replaced it.
    SelectTab(3);
    EXPECT_EQ(Status(), L"Some settings are set by your administrator.");
    EXPECT_TRUE(StatusShown());
}

TEST_F(PolicyWindowTest, TheStatusLineSaysBothPoliciesOnce)
{
    policy.Dword(HKEY_LOCAL_MACHINE, 1);
    policy.SetText(L"bluetooth", L"Disable");
    Open();
    // Both notices appear once each, the turned-off one first.
    EXPECT_EQ(Status(), L"Changes are turned off by the administrator. Some settings are set by "
                        L"your administrator.");
    EXPECT_FALSE(Enabled(TabPage(3), IDC_COMBO_BT));
    // Set GPS is off here because changes are turned off; no GPS value is set in this test.
    EXPECT_FALSE(Enabled(TabPage(3), IDC_BUTTON_SET_GPS));
}
