// The administrator's policy that turns changes off: how it is read, what the window then allows,
// and the Group Policy template that sets it.
#include <regex>
#include <set>

#include "tests/support/Files.h"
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

void Put(TestPolicy& policy, HKEY root, Held held)
{
    if (held == Held::Zero || held == Held::One)
        policy.Dword(root, held == Held::One ? 1 : 0);
    else if (held == Held::Text)
        policy.String(root, L"1");
}

const int kSetButtons[4][5] = {
    {IDC_BUTTON_SET_STARTUP_SHUTDOWN_OPTION},
    {IDC_BUTTON_SET_DELAY_TIME_OPTION, IDC_BUTTON_SET_RTC_CONTROL, IDC_BUTTON_SET_WAKE_UP_TIMER},
    {IDC_BUTTON_SET_GPO, IDC_BUTTON_SET_WAKE_ON_LAN, IDC_BUTTON_SET_PROGRAM_LED,
     IDC_BUTTON_SET_EXTERNAL_12V},
    {IDC_BUTTON_SET_WWAN, IDC_BUTTON_SET_WIFI, IDC_BUTTON_SET_SIM_CARD, IDC_BUTTON_SET_BT,
     IDC_BUTTON_SET_GPS},
};

class ReadOnlyWindowTest : public MainWindowTest
{
protected:
    bool Enabled(const CWnd& parent, int nID)
    {
        return ::IsWindowEnabled(::GetDlgItem(parent.m_hWnd, nID)) != FALSE;
    }
    // Every button that changes the device, with its window.
    std::vector<std::pair<CWnd*, int>> ChangeButtons()
    {
        std::vector<std::pair<CWnd*, int>> buttons = {{dlg.get(), IDC_BUTTON_LOAD_DEFAULT},
                                                      {dlg.get(), IDC_BUTTON_SAVE}};
        for (int nTab = 0; nTab < 4; ++nTab)
            for (int id : kSetButtons[nTab])
                if (id)
                    buttons.emplace_back(&TabPage(nTab), id);
        return buttons;
    }

    TestPolicy policy;
};
} // namespace

TEST(ChangePolicyTest, TheMachinesDwordWinsAndAValueOfAnotherTypeCountsAsMissing)
{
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
        policy.Clear();
        Put(policy, HKEY_LOCAL_MACHINE, c.machine);
        Put(policy, HKEY_CURRENT_USER, c.user);
        EXPECT_EQ(ChangesTurnedOff(), c.off);
    }
}

TEST_F(ReadOnlyWindowTest, EveryValueIsShownButNothingThatChangesTheDeviceCanBePressed)
{
    policy.Dword(HKEY_LOCAL_MACHINE, 1);
    device.Answer("GetGPOStatus", 1, {1, 0, 1, 0});
    Open();
    EXPECT_EQ(Status(), L"Changes are turned off by the administrator.");
    for (const auto& [pParent, id] : ChangeButtons())
        EXPECT_FALSE(Enabled(*pParent, id)) << "button " << id;
    EXPECT_TRUE(Enabled(dlg->m_dlgTab1, IDC_BUTTON_GET));

    SelectTab(2);
    FinishStagedRefresh();
    EXPECT_EQ(ControlText(dlg->m_dlgTab3, IDC_EDIT_GPO1), L"High");

    // A click that reaches a handler all the same sends nothing.
    device.ClearCalls();
    for (const auto& [pParent, id] : ChangeButtons())
        Click(*pParent, id);
    for (const DeviceCall& call : device.Calls())
        EXPECT_EQ(call.name.rfind("Get", 0), 0u) << call.name;
    EXPECT_TRUE(seams.boxes.boxes.empty());
}

TEST_F(ReadOnlyWindowTest, ChangesStayOnWithTheValueZeroOrOfAnotherType)
{
    for (Held held : {Held::Zero, Held::Text})
    {
        policy.Clear();
        Put(policy, HKEY_LOCAL_MACHINE, held);
        Open();
        for (const auto& [pParent, id] : ChangeButtons())
            EXPECT_TRUE(Enabled(*pParent, id)) << "button " << id;
        EXPECT_NE(Status(), L"Changes are turned off by the administrator.");
        ::DestroyWindow(dlg->m_hWnd);
        dlg.reset();
        theApp.m_pMainWnd = nullptr;
    }
}

// Administrators set the policy with the template; the programs must read what it writes.
TEST(GroupPolicyTemplate, NamesTheKeyAndValueTheProgramsReadAndHasEveryText)
{
    const std::string admx = FileText(OwnFolder() + QUORVEX_ADMX_FROM_TEST);
    const std::string adml = FileText(OwnFolder() + QUORVEX_ADML_FROM_TEST);
    ASSERT_FALSE(admx.empty());
    ASSERT_FALSE(adml.empty());

    std::smatch policy;
    ASSERT_TRUE(
        std::regex_search(admx, policy, std::regex("<policy ([^>]*)>([\\s\\S]*?)</policy>")));
    const std::string attributes = policy[1];
    std::smatch found;
    ASSERT_TRUE(std::regex_search(attributes, found, std::regex("key=\"([^\"]*)\"")));
    // Registry keys are not case-sensitive.
    EXPECT_EQ(_stricmp(found[1].str().c_str(), Narrow(kPolicyKey).c_str()), 0) << found[1];
    ASSERT_TRUE(std::regex_search(attributes, found, std::regex("valueName=\"([^\"]*)\"")));
    EXPECT_EQ(found[1], Narrow(kReadOnlyValue));
    const std::string body = policy[2];
    EXPECT_TRUE(std::regex_search(
        body, std::regex("<enabledValue>\\s*<decimal value=\"1\"\\s*/>\\s*</enabledValue>")));
    EXPECT_TRUE(std::regex_search(
        body, std::regex("<disabledValue>\\s*<decimal value=\"0\"\\s*/>\\s*</disabledValue>")));

    std::set<std::string> defined;
    const std::regex definition("<string id=\"([^\"]*)\">");
    for (auto it = std::sregex_iterator(adml.begin(), adml.end(), definition);
         it != std::sregex_iterator(); ++it)
        defined.insert((*it)[1]);
    const std::regex reference("\\$\\(string\\.([^)]*)\\)");
    int references = 0;
    for (auto it = std::sregex_iterator(admx.begin(), admx.end(), reference);
         it != std::sregex_iterator(); ++it, ++references)
        EXPECT_TRUE(defined.count((*it)[1])) << "no text for " << (*it)[1];
    EXPECT_GT(references, 0);
}
