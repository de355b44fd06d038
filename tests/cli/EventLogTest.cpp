// What quorvexctl and the service write to the Windows event log: a change with each setting
// from -> to and its outcome, never a read or a comparison, failures only of commands that change,
// and the service's pass that saves to flash only when the device differed.
#include "cli/Commands.h"
#include "tests/cli/QuorvexctlFixture.h"
#include "tests/support/TestPolicy.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace
{
class EventLogTest : public QuorvexctlTest
{
public:
    // One pass of the service, on the fake device.
    int KeepPolicyOnce(bool bReportOnly)
    {
        std::ostringstream out;
        std::ostringstream err;
        std::istringstream in;
        Console console{
            out, err, in, [] { return std::wstring(); }, [](DWORD) { return false; }, stop.Stop()};
        Session session(console, false, true, -1, DeviceUser::Service);
        return KeepPolicy(session, bReportOnly);
    }

    std::wstring OnlyEventText()
    {
        EXPECT_EQ(events.events.size(), 1u);
        return events.events.empty() ? L"" : events.events.front().Text();
    }
};

struct CommandCase
{
    const char* what;
    std::vector<std::string> args;
    const char* refused; // a call the device refuses, or nullptr
    bool bLoads;
    std::vector<DWORD> ids;
    const wchar_t* text; // in the event's inserts
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.what;
}

class EventLogCommandTest : public EventLogTest, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(EventLogCommandTest, WritesTheEventsOfWhatItChanged)
{
    const CommandCase& c = GetParam();
    if (c.refused)
        Refuse(c.refused);
    loads = c.bLoads;
    Run(c.args);
    EXPECT_EQ(events.Ids(), c.ids);
    if (c.text && !events.events.empty())
    {
        EXPECT_THAT(events.events.front().strings.front(), testing::StartsWith(L"quorvexctl"));
        EXPECT_THAT(events.events.front().Text(), HasSubstr(c.text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EventLogCommandTest,
    ::testing::Values(
        CommandCase{"a set",
                    {"set", "gpo1=High"},
                    nullptr,
                    true,
                    {MSG_CHANGE_MADE},
                    L"gpo1 (GPO1): Low -> High, changed"},
        CommandCase{"a refused set",
                    {"set", "gpo1=High"},
                    "SetGPOControl",
                    true,
                    {MSG_CHANGE_NOT_MADE},
                    L"gpo1 (GPO1): Low -> High, failed"},
        CommandCase{
            "a set of what the device holds", {"set", "gpo1=Low"}, nullptr, true, {}, nullptr},
        CommandCase{"a save",
                    {"save"},
                    nullptr,
                    true,
                    {MSG_CHANGE_MADE},
                    L"Flash: the settings the device holds"},
        CommandCase{"a refused save",
                    {"save"},
                    "SetFlashUpdate",
                    true,
                    {MSG_CHANGE_NOT_MADE},
                    L"SetFlashUpdate failed"},
        CommandCase{"a set without the library",
                    {"set", "gpo1=High"},
                    nullptr,
                    false,
                    {MSG_LIBRARY_FAILED},
                    L"Quorvex.dll was not found"},
        CommandCase{"a get", {"get"}, nullptr, true, {}, nullptr},
        CommandCase{"a failed get", {"get", "gps"}, "GetGPSStatus", true, {}, nullptr},
        CommandCase{"a get without the library", {"get"}, nullptr, false, {}, nullptr}),
    CaseName<CommandCase>);

TEST_F(EventLogTest, ApplyingThePolicyReportsIgnoredValuesACheckDoesNot)
{
    TestPolicy policy;
    policy.SetText(L"gps", L"Disable");
    policy.SetText(L"gpss", L"Enable");

    EXPECT_EQ(Run({"check", "--policy"}).code, kExitDiffers);
    EXPECT_THAT(events.events, IsEmpty());

    EXPECT_EQ(Run({"apply", "--policy"}).code, kExitDone);
    EXPECT_THAT(events.Ids(), ElementsAre(MSG_POLICY_IGNORED, MSG_CHANGE_MADE));
    EXPECT_THAT(events.events[0].Text(), HasSubstr(L"\"gpss\" is ignored"));
    EXPECT_THAT(events.events[1].Text(), HasSubstr(L"gps (GPS): Enable -> Disable, changed"));
}

// The service's pass: the policy as one change, saved to flash only when the device differed,
// and in report-only mode nothing sent but the differences in an event.
TEST_F(EventLogTest, TheServiceSavesOnlyWhatDifferedAndReportsOnlyWhenAsked)
{
    TestPolicy policy;
    policy.SetText(L"gps", L"Disable");
    policy.SetText(L"gpo2", L"High");

    policy.ReportOnly(1);
    EXPECT_EQ(KeepPolicyOnce(true), kExitDiffers);
    EXPECT_THAT(SetCalls(), IsEmpty());
    EXPECT_EQ(events.Ids(), std::vector<DWORD>{MSG_POLICY_DIFFERS});
    const std::wstring report = OnlyEventText();
    EXPECT_THAT(report, HasSubstr(L"The Quorvex Utility service"));
    EXPECT_THAT(report, HasSubstr(L"gps (GPS): Enable -> Disable, differs"));
    EXPECT_THAT(report, HasSubstr(L"gpo2 (GPO2): Low -> High, differs"));

    events.events.clear();
    EXPECT_EQ(KeepPolicyOnce(false), kExitDone);
    std::vector<std::string> sent;
    for (const DeviceCall& call : SetCalls())
        sent.push_back(call.name);
    EXPECT_THAT(sent, ElementsAre("SetGPOControl", "SetGPSControl", "SetFlashUpdate"));
    const std::wstring change = OnlyEventText();
    EXPECT_THAT(change, HasSubstr(L"2 changed, 0 already so. Saved to flash."));

    // Nothing differs: nothing sent, flash not written, nothing to tell.
    fake.ClearCalls();
    events.events.clear();
    EXPECT_EQ(KeepPolicyOnce(false), kExitDone);
    EXPECT_THAT(SetCalls(), IsEmpty());
    EXPECT_THAT(events.events, IsEmpty());
}

// With a policy that sets nothing the service still takes the device: a change cut off goes back.
TEST_F(EventLogTest, TheServicePutsBackACutOffChangeWithoutAPolicy)
{
    TestPolicy policy;
    ChangeRecord cutOff;
    std::string error;
    ASSERT_TRUE(cutOff.Write("quorvexctl set", {{&kGPS, {1}}}, error)) << error;
    fake.Answer("GetGPSStatus", 1, {0}); // what the cut-off change had sent

    EXPECT_EQ(KeepPolicyOnce(false), kExitDone);
    std::vector<std::string> sent;
    for (const DeviceCall& call : SetCalls())
        sent.push_back(call.name);
    EXPECT_THAT(sent, ElementsAre("SetGPSControl"));
    ASSERT_EQ(events.Ids(), std::vector<DWORD>{MSG_CUT_OFF_PUT_BACK});
    EXPECT_THAT(events.events[0].Text(), HasSubstr(L"gps (GPS): Disable -> Enable, restored"));
}

// Every event the message file defines is documented with its level, and nothing else is.
TEST(EventIdsTest, TheDocumentedEventsAreTheMessageFilesOwn)
{
    std::set<std::pair<int, std::string>> defined;
    int id = 0;
    for (const std::string& line : Lines(FileText(OwnFolder() + QUORVEX_EVENTS_MC_FROM_TEST)))
        if (line.rfind("MessageId=", 0) == 0)
            id = std::stoi(line.substr(10));
        else if (line.rfind("Severity=", 0) == 0)
        {
            const std::string severity = line.substr(9);
            defined.insert({id, severity == "Informational" ? "Information" : severity});
        }
    std::set<std::pair<int, std::string>> documented;
    for (const std::string& line : Lines(FileText(OwnFolder() + QUORVEX_EVENTS_DOC_FROM_TEST)))
        if (line.size() > 2 && line[0] == '|' && std::isdigit(static_cast<unsigned char>(line[2])))
        {
            const size_t level = line.find('|', 2) + 2;
            documented.insert(
                {std::stoi(line.substr(2)), line.substr(level, line.find(' ', level) - level)});
        }
    EXPECT_FALSE(defined.empty());
    EXPECT_EQ(documented, defined);
}
} // namespace
