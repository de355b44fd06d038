// quorvexctl's commands on the fake device: what they print (JSON parsed, never compared as
// text), what they send and in which order, and their exit codes. Nothing here waits: the waits
// of watch and events are a function the test supplies, the clock is fixed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/Quorvexctl.h"
#include "tests/cli/Lines.h"
#include "tests/support/FakeDevice.h"
#include "tests/support/TestSeams.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Json = nlohmann::json;

namespace
{
// Which Get reports what a Set wrote, and where each value of the Set goes among its outputs.
struct Mirror
{
    const char* set;
    const char* get;
    std::vector<int> order; // output i of the Get is input order[i] of the Set
};
const Mirror kMirrors[] = {
    {"SetStartupShutdownOption", "GetStartupShutdownOption", {0}},
    {"SetDelayTimeOption", "GetDelayTimeOption", {0, 2, 1, 3}},
    {"SetRTCControl", "GetRTCStatus", {0}},
    {"SetAlarmTimer", "GetAlarmTimer", {0, 1, 2}},
    {"SetGPOControl", "GetGPOStatus", {0, 1, 2, 3}},
    {"SetWakeOnLanControl", "GetWakeOnLanStatus", {0}},
    {"SetProgramLEDControl", "GetProgramLEDStatus", {0}},
    {"SetExternal12VControl", "GetExternal12VStatus", {0}},
    {"SetWWANControl", "GetWWANStatus", {0, 1}},
    {"SetWiFiControl", "GetWiFiStatus", {0, 1, 2, 3}},
    {"SetSIMCardSelect", "GetSIMCardStatus", {0}},
    {"SetBTControl", "GetBTStatus", {0}},
    {"SetGPSControl", "GetGPSStatus", {0}},
};

const std::set<std::string> kSetNames = []
{
    std::set<std::string> names{"SetRTCTimer", "SetLoadDefault", "SetFlashUpdate"};
    for (const Mirror& mirror : kMirrors)
        names.insert(mirror.set);
    return names;
}();

// The fake device, made to keep what it is set to, as the device does.
class QuorvexctlTest : public ::testing::Test
{
protected:
    QuorvexctlTest()
    {
        AfxSetLocalClock(&clock);
        // Settings of a plausible device: every group readable.
        fake.Answer("GetStartupShutdownOption", 1, {0});
        fake.Answer("GetDelayTimeOption", 1, {1, 0, 1, 0});
        fake.Answer("GetRTCStatus", 1, {0});
        fake.Answer("GetAlarmTimer", 1, {7, 5, 0});
        fake.Answer("GetGPOStatus", 1, {0, 0, 0, 0});
        fake.Answer("GetWakeOnLanStatus", 1, {0});
        fake.Answer("GetProgramLEDStatus", 1, {1});
        fake.Answer("GetExternal12VStatus", 1, {1});
        fake.Answer("GetWWANStatus", 1, {1, 0});
        fake.Answer("GetWiFiStatus", 1, {1, 1, 0, 1});
        fake.Answer("GetSIMCardStatus", 1, {0});
        fake.Answer("GetBTStatus", 1, {1});
        fake.Answer("GetGPSStatus", 1, {1});
        fake.Answer("GetMCUVersion", 1, {5});
        fake.Answer("GetIgnitionStatus", 1, {1});
        fake.Answer("GetSupplyVoltage", 1, {12600});
        fake.Answer("GetPowerType", 1, {3});
        fake.Answer("GetGPIStatus", 1, {0, 1, 0, 0, 1});
        fake.onCall = [this](const std::string& name)
        {
            for (const Mirror& mirror : kMirrors)
                if (name == mirror.set && !refused.count(name) && !ignored.count(name))
                {
                    const std::vector<int> inputs = fake.Calls().back().inputs;
                    std::vector<int> outputs;
                    for (int index : mirror.order)
                        outputs.push_back(inputs[static_cast<size_t>(index)]);
                    fake.Answer(mirror.get, 1, outputs);
                }
        };
    }
    ~QuorvexctlTest() override { AfxSetLocalClock(nullptr); }

    // The device answers the operation with a failure.
    void Refuse(const std::string& name)
    {
        refused.insert(name);
        fake.Answer(name, 0);
    }
    // The device answers success but keeps its value.
    void Ignore(const std::string& name) { ignored.insert(name); }

    struct Result
    {
        int code;
        std::string out;
        std::string err;
        Json Document() const { return Json::parse(out); }
    };

    Result Run(std::vector<std::string> args)
    {
        std::ostringstream out;
        std::ostringstream err;
        Console console{out, err, [this] { return loads; },
                        [this](DWORD nMilliseconds)
                        {
                            waits.push_back(nMilliseconds);
                            return whileWaiting ? whileWaiting() : false;
                        }};
        const int code = RunQuorvexctl(args, console);
        return {code, out.str(), err.str()};
    }

    std::vector<DeviceCall> SetCalls() const { return fake.CallsOf(kSetNames); }

    static std::string TempFile(const char* name)
    {
        wchar_t folder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        std::string path;
        for (const wchar_t* p = folder; *p; ++p)
            path += static_cast<char>(*p);
        return path + "quorvexctl-test-" + std::to_string(::GetCurrentProcessId()) + "-" + name;
    }

    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path) << text;
    }

    FakeDevice fake;
    FixedClock clock; // 2024/01/05 09:03:07.045
    std::set<std::string> refused;
    std::set<std::string> ignored;
    bool loads = true;
    std::vector<DWORD> waits;
    std::function<bool()> whileWaiting;
};

TEST_F(QuorvexctlTest, GetShowsTheWindowsTextsAndTheCodes)
{
    fake.Answer("GetDelayTimeOption", 1, {0, 7, 1, 0}); // off time, on time, off enable, on enable
    fake.Answer("GetWWANStatus", 1, {1, 7});
    fake.Answer("GetStartupShutdownOption", 1, {-1});
    struct Case
    {
        const char* name;
        const char* text;
        int code;
    };
    const Case cases[] = {
        {"mcu_version", "QX417R05", 5},
        {"input_voltage", "12.6 V", 12600},
        {"ignition", "ON", 1},
        {"power_type", "12V", 3},
        {"voltage_level", "Undefined", -1},
        {"delay_off_time", "20 sec", 0},
        {"delay_on_time", "1 Hour", 7},
        {"power_off_delay", "Enable", 1},
        {"power_on_delay", "Disable", 0},
        {"wakeup_hour", "7", 7},
        {"gpi2", "High", 1},
        {"program_led", "LED ON", 1},
        {"wwan_wakeup", "Undefined", 7},
        {"sim_card", "SIM Card 1", 0},
        {"wifi_cn4", "Enable", 1},
    };

    const Result json = Run({"get", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const Json document = json.Document();
    EXPECT_EQ(document.size(), 33u);
    EXPECT_EQ(document["bios_version"]["text"], "QVX.TEST.01");
    for (const Case& c : cases)
    {
        EXPECT_EQ(document[c.name]["text"], c.text) << c.name;
        EXPECT_EQ(document[c.name]["code"], c.code) << c.name;
    }

    const Result text = Run({"get"});
    ASSERT_EQ(text.code, 0);
    const std::vector<std::string> lines = Lines(text.out);
    EXPECT_EQ(lines.size(), 33u);
    EXPECT_THAT(lines, testing::Contains("delay_off_time   20 sec  (0)"));
    EXPECT_THAT(lines, testing::Contains("input_voltage    12.6 V  (12600)"));
    EXPECT_THAT(lines, testing::Contains("wakeup_hour      7"));
    EXPECT_THAT(lines, testing::Contains("bios_version     QVX.TEST.01"));
}

TEST_F(QuorvexctlTest, GetReadsEachGroupOnceAndOnlyTheNamedOnes)
{
    const Result result = Run({"get", "module", "gpo2", "wifi_cn7", "--json"});
    ASSERT_EQ(result.code, 0) << result.err;
    std::vector<std::string> names;
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(result.out);
    for (const auto& item : document.items())
        names.push_back(item.key());
    EXPECT_THAT(names, ElementsAre("wwan", "wwan_wakeup", "wifi_cn4", "wifi_cn7", "sim_card",
                                   "bluetooth", "gps", "gpo2"));
    EXPECT_THAT(fake.CallNames(),
                ElementsAre("Connect", "GetWWANStatus", "GetWiFiStatus", "GetSIMCardStatus",
                            "GetBTStatus", "GetGPSStatus", "GetGPOStatus", "Disconnect"));
}

TEST_F(QuorvexctlTest, GetOfAnUnknownNameTouchesNoDevice)
{
    const Result result = Run({"get", "io", "volts"});
    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.err, HasSubstr("\"volts\""));
    EXPECT_THAT(result.out, IsEmpty());
    EXPECT_THAT(fake.CallNames(), IsEmpty());
}

TEST_F(QuorvexctlTest, AFailedReadShowsAQuestionMarkAndEndsWithOne)
{
    Refuse("GetGPSStatus");
    const Result result = Run({"get", "gps", "bluetooth", "--json"});
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(result.err, HasSubstr("GetGPSStatus failed"));
    const Json document = result.Document();
    EXPECT_EQ(document["gps"]["text"], "?");
    EXPECT_TRUE(document["gps"]["code"].is_null());
    EXPECT_EQ(document["bluetooth"]["text"], "Enable");
}

TEST_F(QuorvexctlTest, InfoShowsTheVersions)
{
    fake.Answer("Get_DLL_Version", 1, {2, 3});
    fake.Answer("GetHWVersion", 1, {1});
    fake.Answer("GetDTPVersion", 1, {5});
    Refuse("GetBLVersion");
    const Result json = Run({"info", "--json"});
    EXPECT_EQ(json.code, 1);
    const Json document = json.Document();
    EXPECT_EQ(document["library"]["text"], "2.3");
    EXPECT_EQ(document["board"]["text"], "B");
    EXPECT_EQ(document["board"]["code"], 1);
    EXPECT_EQ(document["mcu_dtp"]["code"], 5);
    EXPECT_EQ(document["mcu_bl"]["text"], "?");
    EXPECT_EQ(document["mcu_version"]["text"], "QX417R05");
    EXPECT_EQ(document["bios_version"]["text"], "QVX.TEST.01");

    const Result text = Run({"info"});
    EXPECT_THAT(Lines(text.out),
                ElementsAre("library          2.3", "board            B  (1)", "mcu_dtp          5",
                            "mcu_bl           ?", "mcu_version      QX417R05  (5)",
                            "bios_version     QVX.TEST.01"));
}

TEST_F(QuorvexctlTest, SetSendsAGroupWholeWithTheValuesNotNamedAsTheDeviceHasThem)
{
    // Delay off 1 Min, on 10 sec, off enabled, on disabled; the device takes them in another order.
    const Result result = Run({"set", "delay_on_time=5 Mins", "--json"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_THAT(fake.CallNames(), ElementsAre("Connect", "GetDelayTimeOption", "SetDelayTimeOption",
                                              "GetDelayTimeOption", "Disconnect"));
    EXPECT_THAT(SetCalls()[0].inputs, ElementsAre(1, 1, 3, 0));
    const Json document = result.Document();
    EXPECT_EQ(document.size(), 4u); // the group, read back
    EXPECT_EQ(document["delay_on_time"]["text"], "5 Mins");
    EXPECT_EQ(document["delay_off_time"]["text"], "1 Min");
}

TEST_F(QuorvexctlTest, SetOfAWholeGroupReadsNothingFirst)
{
    const Result result = Run({"set", "gpo1=High", "gpo2=0", "gpo3=low", "gpo4=1"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_THAT(fake.CallNames(),
                ElementsAre("Connect", "SetGPOControl", "GetGPOStatus", "Disconnect"));
    EXPECT_THAT(SetCalls()[0].inputs, ElementsAre(1, 0, 0, 1));
    EXPECT_THAT(Lines(result.out),
                ElementsAre("gpo1             High  (1)", "gpo2             Low  (0)",
                            "gpo3             Low  (0)", "gpo4             High  (1)"));
}

TEST_F(QuorvexctlTest, SetTakesTheShownTextsTheListSpellingsAndTheCodes)
{
    const Result result =
        Run({"set", "voltage_level=12.0V / 11.0V 24.0V / 22.0V", "delay_off_time=20 Sec",
             "sim_card=sim card 2", "wifi_cn7=Disable", "wakeup_hour=6", "program_led=0"});
    ASSERT_EQ(result.code, 0) << result.err;
    std::map<std::string, std::vector<int>> sent;
    for (const DeviceCall& call : SetCalls())
        sent[call.name] = call.inputs;
    EXPECT_THAT(sent["SetStartupShutdownOption"], ElementsAre(1));
    EXPECT_THAT(sent["SetDelayTimeOption"], ElementsAre(0, 1, 0, 0));
    EXPECT_THAT(sent["SetSIMCardSelect"], ElementsAre(1));
    // The two values no page shows go back as the device reported them.
    EXPECT_THAT(sent["SetWiFiControl"], ElementsAre(1, 0, 0, 1));
    // As in the window, the device clock is set to the PC's time before the wake-up time.
    EXPECT_THAT(sent["SetRTCTimer"], ElementsAre(9, 3, 7));
    EXPECT_THAT(sent["SetAlarmTimer"], ElementsAre(6, 5, 0));
    EXPECT_THAT(sent["SetProgramLEDControl"], ElementsAre(0));
}

TEST_F(QuorvexctlTest, SetRefusesWrongArgumentsBeforeTouchingTheDevice)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"set", "gpo1=Hi"}, "gpo1: \"Hi\" is not allowed; allowed values: 0 \"Low\", 1 \"High\""},
        {{"set", "gpo1=2"}, "allowed values: 0 \"Low\", 1 \"High\""},
        {{"set", "wakeup_hour=24"}, "a whole number from 0 to 23"},
        {{"set", "delay_off_time=2 Mins"}, "7 \"18 Hours\""},
        {{"set", "gpo5=1"}, "unknown setting \"gpo5\""},
        {{"set", "ignition=1"}, "ignition is read only"},
        {{"set", "gpo1"}, "\"gpo1\" is not SETTING=VALUE"},
        {{"set", "gps=1", "gps=0"}, "gps is given twice"},
        {{"set", "gps=1", "gpo1=x"}, "gpo1"}, // one good, one bad: nothing at all is sent
        {{"set"}, "SETTING=VALUE is required"},
        {{"sett", "gps=1"}, "sett"},
    };
    for (const Case& c : cases)
    {
        const Result result = Run(c.args);
        EXPECT_EQ(result.code, 2) << c.message;
        EXPECT_THAT(result.err, HasSubstr(c.message));
        EXPECT_THAT(result.out, IsEmpty()) << c.message;
    }
    EXPECT_THAT(fake.CallNames(), IsEmpty());
}

TEST_F(QuorvexctlTest, APartialFailureSetsTheRestAndEndsWithOne)
{
    Refuse("SetGPSControl");
    Refuse("SetRTCTimer");
    const Result result = Run({"set", "gpo1=High", "gps=Disable", "wakeup_minute=30", "--json"});
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(result.err, HasSubstr("SetGPSControl failed; not set: gps"));
    EXPECT_THAT(result.err, HasSubstr("SetRTCTimer failed; not set: wakeup_minute"));
    EXPECT_EQ(fake.CountOf("SetAlarmTimer"), 0);
    const Json document = result.Document();
    EXPECT_EQ(document["gpo1"]["text"], "High");
    EXPECT_FALSE(document.contains("gps"));
}

TEST_F(QuorvexctlTest, DefaultsAndSaveCallOneOperationEach)
{
    const Result defaults = Run({"defaults"});
    EXPECT_EQ(defaults.code, 0);
    EXPECT_EQ(defaults.out, "Factory defaults loaded.\n");
    const Result save = Run({"save", "--json"});
    EXPECT_EQ(save.code, 0);
    EXPECT_EQ(save.Document()["ok"], true);
    EXPECT_THAT(fake.CallNamesOf(kSetNames), ElementsAre("SetLoadDefault", "SetFlashUpdate"));

    Refuse("SetFlashUpdate");
    const Result failed = Run({"save", "--json"});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.Document()["ok"], false);
    EXPECT_THAT(failed.err, HasSubstr("SetFlashUpdate failed"));
}

TEST_F(QuorvexctlTest, AFailedConnectOrAMissingLibraryEndsTheCommand)
{
    Refuse("Connect");
    const Result refused = Run({"get"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_THAT(refused.err, HasSubstr("Connect to device failed!!!"));
    EXPECT_THAT(fake.CallNames(), ElementsAre("Connect"));

    loads = false;
    fake.ClearCalls();
    const Result missing = Run({"info"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_THAT(missing.out, IsEmpty());
    EXPECT_THAT(fake.CallNames(), IsEmpty());
}

TEST_F(QuorvexctlTest, WatchTakesCountSamplesWithTheIntervalBetween)
{
    const Result text = Run({"watch", "--count", "3", "--interval", "250"});
    EXPECT_EQ(text.code, 0);
    EXPECT_THAT(waits, ElementsAre(250u, 250u));
    const std::string line = "2024/01/05 09:03:07:045  ignition ON  input_voltage 12.6 V  gpi1 Low"
                             "  gpi2 High  gpi3 Low  gpi4 Low  gpi5 High";
    EXPECT_THAT(Lines(text.out), ElementsAre(line, line, line));
    EXPECT_EQ(fake.CountOf("GetGPIStatus"), 3);

    fake.AnswerOnce("GetSupplyVoltage", 0);
    const Result csv = Run({"watch", "--count", "2", "--csv"});
    EXPECT_EQ(csv.code, 1);
    EXPECT_THAT(Lines(csv.out),
                ElementsAre("time,ignition,input_voltage_mv,gpi1,gpi2,gpi3,gpi4,gpi5",
                            "2024-01-05 09:03:07.045,1,,0,1,0,0,1",
                            "2024-01-05 09:03:07.045,1,12600,0,1,0,0,1"));

    const Result json = Run({"watch", "--count", "2", "--json"});
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& sample : lines)
    {
        const Json document = Json::parse(sample);
        EXPECT_EQ(document["time"], "2024-01-05T09:03:07.045");
        EXPECT_EQ(document["input_voltage"]["code"], 12600);
        EXPECT_EQ(document["gpi5"]["text"], "High");
    }
}

TEST_F(QuorvexctlTest, WatchEndsWhenStopped)
{
    whileWaiting = [] { return true; }; // Ctrl+C during the first wait
    const Result result = Run({"watch"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(Lines(result.out).size(), 1u);
    EXPECT_THAT(waits, ElementsAre(1000u));
    EXPECT_EQ(fake.CallNames().back(), "Disconnect");
}

TEST_F(QuorvexctlTest, EventsPrintsEachAlarmAsItComes)
{
    whileWaiting = [this]
    {
        fake.RegisteredCallback()(0x05);
        fake.RegisteredCallback()(0x30); // no alarm bits: no line
        return true;
    };
    const Result text = Run({"events"});
    EXPECT_EQ(text.code, 0);
    EXPECT_THAT(waits, ElementsAre(INFINITE));
    EXPECT_THAT(Lines(text.out), ElementsAre("2024/01/05 09:03:07:045 ==> Over voltage",
                                             "2024/01/05 09:03:07:045 ==> Over temperature"));
    // Registered before the connection opens, as the window does.
    EXPECT_THAT(fake.CallNames(),
                ElementsAre("RegisterSystemAlarmCallBackFunction", "Connect", "Disconnect"));
    // The registration stays; an alarm after the command is dropped.
    fake.RegisteredCallback()(0x01);

    whileWaiting = [this]
    {
        fake.RegisteredCallback()(0x0A);
        return false; // --for ran out
    };
    waits.clear();
    const Result json = Run({"events", "--for", "5", "--json"});
    EXPECT_EQ(json.code, 0);
    EXPECT_THAT(waits, ElementsAre(5000u));
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Json::parse(lines[0])["alarm"], "Lower voltage");
    EXPECT_EQ(Json::parse(lines[1])["alarm"], "Lower temperature");
    EXPECT_EQ(Json::parse(lines[1])["mask"], 8);
    EXPECT_EQ(Json::parse(lines[1])["time"], "2024-01-05T09:03:07.045");
}

TEST_F(QuorvexctlTest, AnExportedProfileAppliedSendsOnlyWhatDiffersAndOnlyOnce)
{
    const std::string profile = TempFile("export.txt");
    const Result exported = Run({"export", profile});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out, "Exported 23 settings to " + profile + "\n");
    std::ifstream stream(profile);
    const std::string text((std::istreambuf_iterator<char>(stream)), {});
    EXPECT_THAT(text, HasSubstr("\ndelay_off_time = 1 Min\n"));
    EXPECT_THAT(text, HasSubstr("\nvoltage_level = 11.5V / 10.5V       23.0V / 21.0V\n"));
    EXPECT_THAT(text, Not(HasSubstr("ignition")));
    EXPECT_TRUE(SetCalls().empty());

    // Another vehicle: two groups differ.
    fake.Answer("GetGPOStatus", 1, {0, 1, 0, 0});
    fake.Answer("GetWWANStatus", 1, {0, 0});
    fake.ClearCalls();
    const Result applied = Run({"apply", profile, "--json"});
    ASSERT_EQ(applied.code, 0) << applied.err;
    EXPECT_THAT(fake.CallNamesOf(kSetNames), ElementsAre("SetGPOControl", "SetWWANControl"));
    EXPECT_THAT(SetCalls()[0].inputs, ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(SetCalls()[1].inputs, ElementsAre(1, 0));
    const Json document = applied.Document();
    ASSERT_EQ(document["changed"].size(), 2u);
    EXPECT_EQ(document["changed"][0]["setting"], "gpo2");
    EXPECT_EQ(document["changed"][0]["from"]["text"], "High");
    EXPECT_EQ(document["changed"][0]["to"]["text"], "Low");
    EXPECT_EQ(document["changed"][1]["setting"], "wwan");
    EXPECT_EQ(document["unchanged"], 21);
    EXPECT_TRUE(document["remaining"].empty());
    EXPECT_EQ(document["saved"], false);
    EXPECT_EQ(fake.CountOf("GetGPOStatus"), 2); // before and read back

    fake.ClearCalls();
    const Result again = Run({"apply", profile});
    EXPECT_EQ(again.code, 0);
    EXPECT_THAT(SetCalls(), IsEmpty());
    EXPECT_EQ(again.out, "0 changed, 23 already as in the profile.\n");

    // --save asks for the flash even when the settings already match: they may not be saved yet.
    const Result saved = Run({"apply", profile, "--save", "-q"});
    EXPECT_EQ(saved.code, 0);
    EXPECT_THAT(saved.out, IsEmpty());
    EXPECT_THAT(fake.CallNamesOf(kSetNames), ElementsAre("SetFlashUpdate"));
    std::remove(profile.c_str());
}

TEST_F(QuorvexctlTest, ADryRunShowsTheChangesAndSendsNothing)
{
    const std::string profile = TempFile("dry.txt");
    Write(profile, "# hand-written\ngps = Disable   # off on this fleet\n  delay_on_time=30 SEC\n"
                   "gpo4 = High\n");
    const Result result = Run({"apply", profile, "--dry-run", "--save"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_THAT(SetCalls(), IsEmpty());
    EXPECT_THAT(Lines(result.out),
                ElementsAre("delay_on_time    10 sec -> 30 sec", "gpo4             Low -> High",
                            "gps              Enable -> Disable",
                            "3 to change, 0 already as in the profile (dry run: nothing sent)."));
    std::remove(profile.c_str());
}

TEST_F(QuorvexctlTest, AProfileWithABadLineSendsNothing)
{
    const std::string profile = TempFile("bad.txt");
    Write(profile, "gpo1 = High\n\n# next line is wrong\ngps = maybe\nwwan = Enable\n"
                   "ignition = ON\nno equals sign\ngpo1 = Low\n");
    const Result result = Run({"apply", profile, "--save"});
    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.err, HasSubstr(profile + ":4: gps: \"maybe\" is not allowed"));
    EXPECT_THAT(result.err, HasSubstr(profile + ":6: ignition is read only"));
    EXPECT_THAT(result.err, HasSubstr(profile + ":7: \"no equals sign\" is not setting = value"));
    EXPECT_THAT(result.err, HasSubstr(profile + ":8: gpo1 is given twice (first on line 1)"));
    EXPECT_THAT(result.err, HasSubstr("nothing sent"));
    EXPECT_THAT(fake.CallNames(), IsEmpty());

    const Result missing = Run({"apply", TempFile("none.txt")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_THAT(missing.err, HasSubstr("cannot read"));
    std::remove(profile.c_str());
}

TEST_F(QuorvexctlTest, ADifferenceLeftAfterApplyIsReportedAndNotSaved)
{
    const std::string profile = TempFile("stuck.txt");
    Write(profile, "wwan_wakeup = Enable\nbluetooth = Disable\ngps = Disable\n");
    Ignore("SetWWANControl");
    Refuse("SetBTControl");
    const Result result = Run({"apply", profile, "--save", "--json"});
    EXPECT_EQ(result.code, 1);
    const Json document = result.Document();
    ASSERT_EQ(document["remaining"].size(), 1u);
    EXPECT_EQ(document["remaining"][0]["setting"], "wwan_wakeup");
    EXPECT_EQ(document["remaining"][0]["device"]["text"], "Disable");
    EXPECT_EQ(document["remaining"][0]["wanted"]["text"], "Enable");
    EXPECT_EQ(document["saved"], false);
    EXPECT_THAT(result.err, HasSubstr("wwan_wakeup is Disable on the device, not Enable"));
    EXPECT_THAT(result.err, HasSubstr("SetBTControl failed; not set: bluetooth"));
    EXPECT_THAT(result.err, HasSubstr("not saved to flash"));
    EXPECT_EQ(fake.CountOf("SetGPSControl"), 1);
    EXPECT_EQ(fake.CountOf("SetFlashUpdate"), 0);
    std::remove(profile.c_str());
}

TEST_F(QuorvexctlTest, ExportWritesNothingWhenAGroupCannotBeRead)
{
    const std::string profile = TempFile("partial.txt");
    Refuse("GetWiFiStatus");
    const Result result = Run({"export", profile});
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(result.err, HasSubstr("GetWiFiStatus failed"));
    EXPECT_EQ(::GetFileAttributesA(profile.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(QuorvexctlTest, HelpExplainsEveryCommandAndTheSettings)
{
    const Result overview = Run({"help"});
    EXPECT_EQ(overview.code, 0);
    for (const char* command :
         {"info", "get", "set", "defaults", "save", "watch", "events", "export", "apply"})
    {
        EXPECT_THAT(overview.out, HasSubstr(std::string("\n  ") + command + " ")) << command;
        const Result help = Run({"help", command});
        EXPECT_EQ(help.code, 0) << command;
        EXPECT_THAT(help.out, HasSubstr(std::string("quorvexctl ") + command)) << command;
        EXPECT_THAT(help.out, HasSubstr("Example")) << command;
    }
    const Result settings = Run({"help", "settings"});
    EXPECT_THAT(settings.out, HasSubstr("delay_off_time   Delay Off Time"));
    EXPECT_THAT(settings.out, HasSubstr("0 \"20 sec\", 1 \"1 Min\""));
    EXPECT_EQ(Run({"help", "nothing"}).code, 2);
    EXPECT_EQ(Run({"watch", "--csv", "--json"}).code, 2);
    EXPECT_EQ(Run({"watch", "--interval", "5"}).code, 2);
    EXPECT_THAT(fake.CallNames(), IsEmpty());
}
} // namespace
