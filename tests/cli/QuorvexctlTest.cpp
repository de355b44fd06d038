// quorvexctl's commands on the fake device: what they print (JSON parsed, never compared as
// text), what they send and in which order, and their exit codes. Nothing here waits: the waits
// of watch and events are a function the test supplies, the clock is fixed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <windows.h>

#include <nlohmann/json.hpp>

#include "device/Settings.h"
#include "cli/Quorvexctl.h"
#include "tests/cli/QuorvexctlFixture.h"
#include "support/Files.h"
#include "tests/support/TestPolicy.h"
#include "tests/support/TestSeams.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace
{

TEST_F(QuorvexctlTest, GetShowsTheWindowsTextsAndTheCodes)
{
    // Given in that order, these outputs make delay_off_time read code 0 ("20 sec") and
    // delay_on_time code 7 ("1 Hour"), and the two enables show as Enable (1) and Disable (0).
    fake.Answer("GetDelayTimeOption", 1, {0, 7, 1, 0}); // off time, on time, off enable, on enable
    // The second WWAN output, 7, is none of wwan_wakeup's values: it shows as "Undefined", but the
    // raw 7 is still given as its code, so a script can see what the device holds.
    fake.Answer("GetWWANStatus", 1, {1, 7});
    // -1 is what voltage_level is read from; like 7 above, it shows as "Undefined" and keeps -1 as
    // its code.
    fake.Answer("GetStartupShutdownOption", 1, {-1});
    // Each case names a JSON key, the text it must show and the raw code behind it; the other
    // values come from PlausibleDevice.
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
    // Three fixed keys come before the 33 values, so one value too many or too few changes the
    // count.
    EXPECT_EQ(document.size(), 3u + 33u); // ok, changed, errors, then every value
    EXPECT_EQ(document["ok"], true);
    EXPECT_EQ(document["changed"], false);
    EXPECT_THAT(document["errors"], IsEmpty());
    EXPECT_EQ(document["bios_version"]["text"], "QVX.TEST.01");
    for (const Case& c : cases)
    {
        EXPECT_EQ(document[c.name]["text"], c.text) << c.name;
        EXPECT_EQ(document[c.name]["code"], c.code) << c.name;
    }

    // The same values as text: one line per value and no ok, changed or errors lines, hence 33
    // rather than 36.
    const Result text = Run({"get"});
    ASSERT_EQ(text.code, 0);
    const std::vector<std::string> lines = Lines(text.out);
    EXPECT_EQ(lines.size(), 33u);
    // Names are padded to 17 columns (14 letters and 3 spaces here). As the wakeup_hour and
    // bios_version lines show, no code in parentheses follows a text that is the number itself, or
    // a value that has no code.
    EXPECT_THAT(lines, testing::Contains("delay_off_time   20 sec  (0)"));
    EXPECT_THAT(lines, testing::Contains("input_voltage    12.6 V  (12600)"));
    EXPECT_THAT(lines, testing::Contains("wakeup_hour      7"));
    EXPECT_THAT(lines, testing::Contains("bios_version     QVX.TEST.01"));
}

TEST_F(QuorvexctlTest, GetReadsEachGroupOnceAndOnlyTheNamedOnes)
{
    // "module" names a group of settings (wwan through gps), wifi_cn7 is also one of its members,
    // and gpo2 belongs to the outputs group.
    const Result result = Run({"get", "module", "gpo2", "wifi_cn7", "--json"});
    ASSERT_EQ(result.code, 0) << result.err;
    std::vector<std::string> names;
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(result.out);
    for (const auto& item : document.items())
        names.push_back(item.key());
    // The group's members come first and gpo2 after them; wifi_cn7 appears once, although it is
    // asked for both on its own and through the group.
    EXPECT_THAT(names, ElementsAre("ok", "changed", "errors", "wwan", "wwan_wakeup", "wifi_cn4",
                                   "wifi_cn7", "sim_card", "bluetooth", "gps", "gpo2"));
    // One Get for each group touched, in the order of the keys; the outputs group is read whole
    // even though only gpo2 is asked for.
    EXPECT_THAT(fake.CallNames(),
                ElementsAre("Connect", "GetWWANStatus", "GetWiFiStatus", "GetSIMCardStatus",
                            "GetBTStatus", "GetGPSStatus", "GetGPOStatus", "Disconnect"));
}

TEST_F(QuorvexctlTest, GetOfAnUnknownNameTouchesNoDevice)
{
    // Names are checked before connecting, so one unknown name fails the whole command with usage
    // exit 2.
    const Result result = Run({"get", "io", "volts"});
    EXPECT_EQ(result.code, 2);
    EXPECT_THAT(result.err, HasSubstr("\"volts\""));
    EXPECT_THAT(result.out, IsEmpty());
    // Not even Connect is called, and standard output stays empty.
    EXPECT_THAT(fake.CallNames(), IsEmpty());
}

TEST_F(QuorvexctlTest, AFailedReadShowsAQuestionMarkAndEndsWithOne)
{
    // Refuse makes the fake answer this Get with failure. The other value asked for is still read
    // and shown.
    Refuse("GetGPSStatus");
    const Result result = Run({"get", "gps", "bluetooth", "--json"});
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(result.err, HasSubstr("GetGPSStatus failed"));
    const Json document = result.Document();
    EXPECT_EQ(document["ok"], false);
    EXPECT_THAT(document["errors"], ElementsAre("GetGPSStatus failed"));
    // An unread value keeps its key, with "?" as its text and a null code, so a script sees which
    // value is unknown instead of meeting a missing key.
    EXPECT_EQ(document["gps"]["text"], "?");
    EXPECT_TRUE(document["gps"]["code"].is_null());
    EXPECT_EQ(document["bluetooth"]["text"], "Enable");
}

TEST_F(QuorvexctlTest, InfoShowsTheVersions)
{
    // The two library outputs are joined as "2.3", and the board's code 1 shows as "B".
    fake.Answer("Get_DLL_Version", 1, {2, 3});
    fake.Answer("GetHWVersion", 1, {1});
    fake.Answer("GetDTPVersion", 1, {5});
    // With one version unread, the rest is still printed, but the command ends with exit 1.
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

    // The text form keeps the order of the JSON keys. A code in parentheses appears only where the
    // text is not the bare number (board, mcu_version), and "?" stands for the unread version here
    // too.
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
    // Only the delay group is touched: read before, written whole, read back after.
    EXPECT_THAT(fake.CallNames(), ElementsAre("Connect", "GetDelayTimeOption", "SetDelayTimeOption",
                                              "GetDelayTimeOption", "Disconnect"));
    // PlausibleDevice reports the group as {1,0,1,0} in Get order (off time, on time, off enable,
    // on enable). By kMirrors' order {0,2,1,3}, the Set takes off time, off enable, on time, on
    // enable. "5 Mins" is code 3, so the inputs are 1 (kept), 1 (kept), 3 (new), 0 (kept).
    EXPECT_THAT(SetCalls()[0].inputs, ElementsAre(1, 1, 3, 0));
    const Json document = result.Document();
    EXPECT_EQ(document["ok"], true);
    EXPECT_EQ(document["changed"], true);
    // Only the setting named on the command line is reported, not the three values sent along with
    // it.
    ASSERT_EQ(document["settings"].size(), 1u);
    EXPECT_EQ(document["settings"][0]["setting"], "delay_on_time");
    EXPECT_EQ(document["settings"][0]["status"], "changed");
    EXPECT_EQ(document["settings"][0]["from"]["text"], "10 sec");
    EXPECT_EQ(document["settings"][0]["to"]["text"], "5 Mins");
}

TEST_F(QuorvexctlTest, SetOfAWholeGroupReadsItBeforeAndAfterAndSaysWhatBecameOfEach)
{
    // A value may be the shown text in another case ("low") or the bare code ("0").
    const Result result = Run({"set", "gpo1=High", "gpo2=0", "gpo3=low", "gpo4=1"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_THAT(fake.CallNames(), ElementsAre("Connect", "GetGPOStatus", "SetGPOControl",
                                              "GetGPOStatus", "Disconnect"));
    // The device held {0,0,0,0}, so only gpo1 and gpo4 change, yet all four are sent because the
    // Set takes the group whole.
    EXPECT_THAT(SetCalls()[0].inputs, ElementsAre(1, 0, 0, 1));
    // Lines are printed only for values that change; the two already at their value are only
    // counted in the summary.
    EXPECT_THAT(Lines(result.out),
                ElementsAre("gpo1             Low -> High  changed",
                            "gpo4             Low -> High  changed", "2 changed, 2 already so."));

    // Put back after a refusal, as apply says it.
    Refuse("SetGPSControl");
    // The fake now reports gpo1 High, since the Get mirrors the last Set. The outputs are sent
    // before GPS and succeed; the refused GPS Set then makes the command send the old gpo1 back,
    // hence "restored" and exit 1.
    const Result refused = Run({"set", "gpo1=Low", "gps=Disable"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_THAT(Lines(refused.out), ElementsAre("gpo1             High -> Low  restored",
                                                "gps              Enable -> Disable  failed",
                                                "0 changed, 0 already so, 1 failed, 1 restored."));
}

TEST_F(QuorvexctlTest, SetTakesTheShownTextsTheListSpellingsAndTheCodes)
{
    // Every value is spelled a different way: voltage_level in its list spelling, "20 Sec" in
    // another case, "sim card 2" in lower case, and wakeup_hour and program_led as numbers.
    const Result result =
        Run({"set", "voltage_level=12.0V / 11.0V 24.0V / 22.0V", "delay_off_time=20 Sec",
             "sim_card=sim card 2", "wifi_cn7=Disable", "wakeup_hour=6", "program_led=0"});
    ASSERT_EQ(result.code, 0) << result.err;
    // Keyed by operation name, so the checks below do not depend on the order in which the groups
    // are sent.
    std::map<std::string, std::vector<int>> sent;
    for (const DeviceCall& call : SetCalls())
        sent[call.name] = call.inputs;
    // The list spelling "12.0V / 11.0V 24.0V / 22.0V" is code 1.
    EXPECT_THAT(sent["SetStartupShutdownOption"], ElementsAre(1));
    // The device had off time 1, on time 0, off enable 1, on enable 0. Only off time becomes 0
    // ("20 Sec"), which gives (0, 1, 0, 0) in the Set's order: off time, off enable, on time, on
    // enable.
    EXPECT_THAT(sent["SetDelayTimeOption"], ElementsAre(0, 1, 0, 0));
    EXPECT_THAT(sent["SetSIMCardSelect"], ElementsAre(1));
    // The two values no page shows go as 1 and 1, as the window sends them (the device said 0, 1).
    EXPECT_THAT(sent["SetWiFiControl"], ElementsAre(1, 0, 1, 1));
    // As in the window, the device clock is set to the PC's time before the wake-up time.
    EXPECT_THAT(sent["SetRTCTimer"], ElementsAre(9, 3, 7));
    // The clock values (9, 3, 7) checked above are the fixed clock's 09:03:07. Here only the hour
    // changes; minute 5 and the third value 0 are what PlausibleDevice reported ({7, 5, 0}).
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
    // All cases run on the same fixture, and the call list is checked once at the end, so any
    // single case that reached the device fails the test.
    for (const Case& c : cases)
    {
        const Result result = Run(c.args);
        EXPECT_EQ(result.code, 2) << c.message;
        EXPECT_THAT(result.err, HasSubstr(c.message));
        // Errors go to standard error only; standard output stays empty.
        EXPECT_THAT(result.out, IsEmpty()) << c.message;
    }
    EXPECT_THAT(fake.CallNames(), IsEmpty());
}

// A profile touching three groups, sent in this order: the wake-up time (with the device clock
// first), the outputs, GPS. Whatever the device does, each setting ends with one status, the exit
// code says whether the vehicle was left as it was, and flash is never written after a failure.
struct FaultCase
{
    // Also gives the test's name, through CaseName.
    const char* what;
    // Runs on the fixture before the command, to make the device refuse, ignore or keep only some
    // operations.
    std::function<void(QuorvexctlTest&)> arrange;
    // The expected exit code: 1 when the vehicle was left as it was or never touched, 3 when a
    // restore itself did not take.
    int code;
    // The status each of the three settings must end with, by setting name.
    std::map<std::string, std::string> statuses;
    // Restores are Set calls too, so they appear here after the ones that failed.
    std::vector<std::string> sets; // in order
    // Whether SetRTCTimer went through; apply reports it as clock_set.
    bool bClockSet;
    // Read back by a later get. A setting whose Get stays refused is left out.
    std::map<std::string, int> after; // codes on the device at the end
    // Must match one whole element of the errors array.
    const char* error;
};

// Adds the table parameter to the fixture, so each case starts on a fresh fake device.
class ApplyFaultTest : public QuorvexctlTest, public ::testing::WithParamInterface<FaultCase>
{
};

// Before the command the device holds wakeup_minute 5, gpo1 0 and gps 1, from PlausibleDevice. The
// profile lists gps first, yet the wake-up time is sent first, so the file's order does not decide
// the sending order.
const FaultCase kFaultCases[] = {
    {"a read refused",
     [](QuorvexctlTest& t) { t.Refuse("GetGPOStatus"); },
     1,
     {{"wakeup_minute", "not sent"}, {"gpo1", "not sent"}, {"gps", "not sent"}},
     {},
     false,
     {{"wakeup_minute", 5}, {"gps", 1}},
     "nothing sent: the device's settings could not all be read"},
    {"every Set refused",
     [](QuorvexctlTest& t)
     {
         // The first Set, SetRTCTimer, fails, so nothing after it is sent and nothing needs
         // putting back. wakeup_minute is "failed", the other two "not sent", and clock_set stays
         // false.
         for (const char* name : {"SetRTCTimer", "SetAlarmTimer", "SetGPOControl", "SetGPSControl"})
             t.Refuse(name);
     },
     1,
     {{"wakeup_minute", "failed"}, {"gpo1", "not sent"}, {"gps", "not sent"}},
     {"SetRTCTimer"},
     false,
     {{"wakeup_minute", 5}, {"gpo1", 0}, {"gps", 1}},
     "SetRTCTimer failed"},
    {"the second group refused",
     [](QuorvexctlTest& t) { t.Refuse("SetGPOControl"); },
     1,
     {{"wakeup_minute", "restored"}, {"gpo1", "failed"}, {"gps", "not sent"}},
     {"SetRTCTimer", "SetAlarmTimer", "SetGPOControl", "SetRTCTimer", "SetAlarmTimer"},
     true,
     {{"wakeup_minute", 5}, {"gpo1", 0}, {"gps", 1}},
     "SetGPOControl failed"},
    {"a Set accepted and ignored",
     [](QuorvexctlTest& t) { t.Ignore("SetGPSControl"); },
     1,
     {{"wakeup_minute", "restored"}, {"gpo1", "restored"}, {"gps", "failed"}},
     {"SetRTCTimer", "SetAlarmTimer", "SetGPOControl", "SetGPSControl", "SetGPOControl",
      "SetRTCTimer", "SetAlarmTimer"},
     true,
     {{"wakeup_minute", 5}, {"gpo1", 0}, {"gps", 1}},
     "gps was not set: the device holds Enable"},
    {"a restore that fails itself",
     [](QuorvexctlTest& t)
     {
         // With GPS refused, what went before it is put back in reverse order: the outputs first,
         // then the clock and the wake-up time again.
         t.Refuse("SetGPSControl");
         // With 1, the first SetGPOControl (gpo1 to High) reaches the mirrored Get. The second,
         // the restore, answers success but changes nothing, so gpo1 stays 1, "still different",
         // and exit 3.
         t.KeepOnly("SetGPOControl", 1);
     },
     3,
     {{"wakeup_minute", "restored"}, {"gpo1", "still different"}, {"gps", "failed"}},
     {"SetRTCTimer", "SetAlarmTimer", "SetGPOControl", "SetGPSControl", "SetGPOControl",
      "SetRTCTimer", "SetAlarmTimer"},
     true,
     {{"wakeup_minute", 5}, {"gpo1", 1}, {"gps", 1}},
     "not put back as it was: gpo1; the vehicle needs attention"},
    {"the wake-up time refused after the clock was set",
     [](QuorvexctlTest& t) { t.Refuse("SetAlarmTimer"); },
     1,
     {{"wakeup_minute", "failed"}, {"gpo1", "not sent"}, {"gps", "not sent"}},
     {"SetRTCTimer", "SetAlarmTimer"},
     true,
     {{"wakeup_minute", 5}, {"gpo1", 0}, {"gps", 1}},
     "SetAlarmTimer failed, after SetRTCTimer had set the device clock to the PC's time of day "
     "(that is not undone)"},
};

TEST_P(ApplyFaultTest, EachSettingEndsWithOneStatusAndNothingIsSaved)
{
    const FaultCase& c = GetParam();
    const std::string profile = TempFile("faults.txt");
    // wakeup_minute 30 is what needs the alarm Set, sent after the clock.
    Write(profile, "gps = Disable\nwakeup_minute = 30\ngpo1 = High\n");
    // What arrange sets up lasts for the whole test, so the get at the end meets the same
    // refusals.
    c.arrange(*this);
    const Result result = Run({"apply", profile, "--save", "--json"});
    // Removed before any expectation is checked, so a failing one does not leave the file behind;
    // Remove also ignores any error.
    Remove(profile);
    EXPECT_EQ(result.code, c.code);
    const Json document = result.Document();
    EXPECT_EQ(document["ok"], false);
    EXPECT_EQ(document["saved"], false);
    EXPECT_EQ(document["clock_set"], c.bClockSet);
    // The device clock is not put back, so once SetRTCTimer went through the device counts as
    // changed. Exit 3 also means something stayed changed; in the other cases every change was
    // undone.
    EXPECT_EQ(document["changed"], c.bClockSet || c.code == 3);
    EXPECT_EQ(Statuses(document, "settings"), c.statuses);
    // The quotes that dump adds around the expected text make it match one whole element of
    // errors, not part of one.
    EXPECT_THAT(document["errors"].dump(), HasSubstr(Json(c.error).dump()));
    std::vector<std::string> sets;
    for (const DeviceCall& call : SetCalls())
        sets.push_back(call.name);
    // Compared in order, so the sequence of sends and restores is checked, not only which
    // operations took place.
    EXPECT_THAT(sets, ElementsAreArray(c.sets));
    // The profile asked for --save, yet after a failure the flash is not written.
    EXPECT_EQ(fake.CountOf("SetFlashUpdate"), 0);

    // A fresh command reads the device back; the mirrored Gets hold whatever each kept Set wrote.
    const Json now = Run({"get", "wakeup_minute", "gpo1", "gps", "--json"}).Document();
    for (const auto& [name, code] : c.after)
        EXPECT_EQ(now[name]["code"], code) << name;
}

// CaseName keeps the letters and digits of "what", so "a read refused" becomes "areadrefused".
INSTANTIATE_TEST_SUITE_P(Faults, ApplyFaultTest, ::testing::ValuesIn(kFaultCases),
                         CaseName<FaultCase>);

TEST_F(QuorvexctlTest, DefaultsAndSaveCallOneOperationEach)
{
    const Result defaults = Run({"defaults"});
    EXPECT_EQ(defaults.code, 0);
    EXPECT_EQ(defaults.out, "Factory defaults loaded.\n");
    const Result save = Run({"save", "--json"});
    EXPECT_EQ(save.code, 0);
    EXPECT_EQ(save.Document()["ok"], true);
    // Of the writing operations, defaults sent only SetLoadDefault and save only SetFlashUpdate.
    EXPECT_THAT(fake.CallNamesOf(kSetNames), ElementsAre("SetLoadDefault", "SetFlashUpdate"));

    // A refused flash makes save end with exit 1 and ok false.
    Refuse("SetFlashUpdate");
    const Result failed = Run({"save", "--json"});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.Document()["ok"], false);
    EXPECT_THAT(failed.err, HasSubstr("SetFlashUpdate failed"));
}

TEST_F(QuorvexctlTest, AFailedConnectOrAMissingLibraryEndsTheCommand)
{
    // With Connect refused, the command stops there: no Get, and no Disconnect for a connection
    // that never opened.
    Refuse("Connect");
    const Result refused = Run({"get"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_THAT(refused.err, HasSubstr("Connect to device failed!!!"));
    EXPECT_THAT(fake.CallNames(), ElementsAre("Connect"));

    // Console's library check now returns the not-found message. The command stops with exit 4
    // before any device call and puts "quorvexctl: " before the message.
    loads = false;
    // Drops the Connect of the previous run, so the empty check below concerns only this run.
    fake.ClearCalls();
    const Result missing = Run({"info"});
    EXPECT_EQ(missing.code, 4);
    EXPECT_THAT(missing.out, IsEmpty());
    EXPECT_THAT(missing.err, HasSubstr("quorvexctl: Quorvex.dll was not found."));
    EXPECT_THAT(fake.CallNames(), IsEmpty());
}

// A script reads one JSON document whatever went wrong, and the exit code says what it was.
TEST_F(QuorvexctlTest, EveryFailureStillGivesOneJsonDocument)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        std::function<void()> arrange;
        int code;
        const char* error;
    };
    // Exit codes by kind: 4 no library, 5 device in use, 2 usage or profile error, 1 failed
    // connect.
    const Case cases[] = {
        {"no library",
         {"get", "--json"},
         [this] { loads = false; },
         4,
         "Quorvex.dll was not found"},
        {"busy: the window",
         {"apply", "-", "--json"},
         [this]
         {
             // Held by the window: apply waits the default 5 s, then gives up with exit 5 and says
             // who holds the device.
             fake.lock.busy = true;
             fake.lock.holder = DeviceUser::Window;
         },
         5,
         "the device is in use by the Quorvex Utility window (waited 5 s); close the window"},
        {"busy: quorvexctl",
         {"watch", "--json", "--wait", "1"},
         [this]
         {
             // --wait 1 shortens the wait, and the message reports 1 s.
             fake.lock.busy = true;
             fake.lock.holder = DeviceUser::Quorvexctl;
         },
         5,
         "in use by quorvexctl (waited 1 s); wait for that command to end"},
        {"busy: unknown",
         {"events", "--json"},
         [this]
         {
             fake.lock.busy = true;
             // With no known holder, the message names another program.
             fake.lock.holder.reset();
         },
         5,
         "in use by another program (waited 5 s); try again when it has finished"},
        {"a usage error after parsing",
         {"set", "gpo1=On", "--json"},
         [] {},
         2,
         "gpo1: \"On\" is not allowed"},
        {"a profile error",
         {"check", "-", "--json"},
         [this] { input = "gps = maybe\n"; },
         2,
         "standard input:1: gps: \"maybe\" is not allowed"},
        {"a failed connect",
         {"info", "--json"},
         [this] { Refuse("Connect"); },
         1,
         "Connect to device failed!!!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so each starts with the library found, the lock free and a
        // valid profile on standard input; arrange then breaks one thing.
        loads = true;
        fake.lock = FakeDeviceLock{};
        input = "gpo1 = High\n";
        c.arrange();
        const Result result = Run(c.args);
        EXPECT_EQ(result.code, c.code);
        const Json document = result.Document(); // one document, or this throws

        EXPECT_EQ(document["ok"], false);
        EXPECT_EQ(document["changed"], false);
        // ASSERT, so errors[0] is never read from an empty array.
        ASSERT_FALSE(document["errors"].empty());
        EXPECT_THAT(document["errors"][0].get<std::string>(), HasSubstr(c.error));
        // Every case fails before anything is sent.
        EXPECT_THAT(SetCalls(), IsEmpty());
    }
    // The lock is asked for by quorvexctl, for as long as --wait says.
    EXPECT_EQ(fake.lock.lastUser, DeviceUser::Quorvexctl);
    // These last values come from the final request, the failed connect's, which gives no --wait
    // and so asks for the default 5000 ms.
    EXPECT_EQ(fake.lock.lastWaitMs, 5000u);
}

TEST_F(QuorvexctlTest, WatchTakesCountSamplesWithTheIntervalBetween)
{
    // Three samples need only two waits, none after the last.
    const Result text = Run({"watch", "--count", "3", "--interval", "250"});
    EXPECT_EQ(text.code, 0);
    EXPECT_THAT(waits, ElementsAre(250u, 250u));
    // With the fixed clock every sample has the same time, so all three lines are equal.
    const std::string line = "2024/01/05 09:03:07:045  ignition ON  input_voltage 12.6 V  gpi1 Low"
                             "  gpi2 High  gpi3 Low  gpi4 Low  gpi5 High";
    EXPECT_THAT(Lines(text.out), ElementsAre(line, line, line));
    // One GetGPIStatus per sample: all five inputs come from a single call.
    EXPECT_EQ(fake.CountOf("GetGPIStatus"), 3);

    // A sample the device did not answer shows as such; only a run of them ends the watch.
    fake.AnswerOnce("GetSupplyVoltage", 0);
    // AnswerOnce fails only the next voltage read, so the first sample has an empty voltage field
    // and the second has the value again, with nothing on standard error and exit 0.
    const Result csv = Run({"watch", "--count", "2", "--csv"});
    EXPECT_EQ(csv.code, 0);
    EXPECT_EQ(csv.err, "");
    // CSV dates use dashes and a dot before the milliseconds where the text form used slashes and
    // a colon, and the voltage column holds the raw millivolt code.
    EXPECT_THAT(Lines(csv.out),
                ElementsAre("time,ignition,input_voltage_mv,gpi1,gpi2,gpi3,gpi4,gpi5",
                            "2024-01-05 09:03:07.045,1,,0,1,0,0,1",
                            "2024-01-05 09:03:07.045,1,12600,0,1,0,0,1"));

    // One JSON document per line, a sample each, not one array.
    const Result json = Run({"watch", "--count", "2", "--json"});
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& sample : lines)
    {
        const Json document = Json::parse(sample);
        // The JSON time uses a T between date and time.
        EXPECT_EQ(document["time"], "2024-01-05T09:03:07.045");
        EXPECT_EQ(document["input_voltage"]["code"], 12600);
        EXPECT_EQ(document["gpi5"]["text"], "High");
    }
}

TEST_F(QuorvexctlTest, WatchEndsWhenStopped)
{
    // A wait that returns true reports that a stop was asked for; watch ends after its one sample,
    // still with exit 0.
    whileWaiting = [] { return true; }; // Ctrl+C during the first wait
    const Result result = Run({"watch"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(Lines(result.out).size(), 1u);
    // With no --interval, watch waits 1000 ms.
    EXPECT_THAT(waits, ElementsAre(1000u));
    // The connection is closed even when stopped.
    EXPECT_EQ(fake.CallNames().back(), "Disconnect");
}

TEST_F(QuorvexctlTest, EventsPrintsEachAlarmAsItComes)
{
    whileWaiting = [this]
    {
        // Called from inside the wait, while events is waiting. 0x05 gives the two lines below,
        // one for each alarm it carries.
        fake.RegisteredCallback()(0x05);
        fake.RegisteredCallback()(0x30); // no alarm bits: no line
        return true;
    };
    // No --for: the command ends at the first wait that returns true.
    const Result text = Run({"events"});
    EXPECT_EQ(text.code, 0);
    EXPECT_THAT(waits, ElementsAre(1000u)); // then it asks whether the device is still there
    EXPECT_THAT(Lines(text.out), ElementsAre("2024/01/05 09:03:07:045 ==> Over voltage",
                                             "2024/01/05 09:03:07:045 ==> Over temperature"));
    // Registered before the connection opens, as the window does.
    EXPECT_THAT(fake.CallNames(),
                ElementsAre("RegisterSystemAlarmCallBackFunction", "Connect", "Disconnect"));
    // The registration stays; an alarm after the command is dropped.
    fake.RegisteredCallback()(0x01);

    // This time nothing stops the command: each wait returns false, and --for 2 ends it after two
    // waits.
    whileWaiting = [this]
    {
        // waits gets its entry before whileWaiting is called, so a size of 1 means the first wait.
        if (waits.size() == 1)
            fake.RegisteredCallback()(0x0A);
        return false; // --for runs out
    };
    // Cleared so the counts below concern only the second run.
    waits.clear();
    fake.ClearCalls();
    const Result json = Run({"events", "--for", "2", "--json"});
    EXPECT_EQ(json.code, 0);
    EXPECT_THAT(waits, ElementsAre(1000u, 1000u));
    // GetIgnitionStatus is the read made after each wait: twice for two waits.
    EXPECT_EQ(fake.CountOf("GetIgnitionStatus"), 2);
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Json::parse(lines[0])["alarm"], "Lower voltage");
    EXPECT_EQ(Json::parse(lines[1])["alarm"], "Lower temperature");
    // 0x0A gives two lines, and the second carries mask 8, so each line reports its own alarm bit
    // rather than the whole mask.
    EXPECT_EQ(Json::parse(lines[1])["mask"], 8);
    EXPECT_EQ(Json::parse(lines[1])["time"], "2024-01-05T09:03:07.045");
}

TEST_F(QuorvexctlTest, AnExportedProfileAppliedSendsOnlyWhatDiffersAndOnlyOnce)
{
    // A name beyond ASCII, as a technician's folder may have.
    const std::string profile = TempFile("export-\xc3\xa9t\xc3\xa9.txt");
    // export opens the UTF-8 name through its wide form, so the é must survive the round trip.
    const Result exported = Run({"export", profile});
    ASSERT_EQ(exported.code, 0) << exported.err;
    // 23 of the values get shows are written; read-only ones such as ignition are not.
    EXPECT_EQ(exported.out, "Exported 23 settings to " + profile + "\n");
    std::ifstream stream(Native(profile));
    const std::string text((std::istreambuf_iterator<char>(stream)), {});
    // rfind from position 0 only checks that the text starts with the header line.
    EXPECT_EQ(text.rfind("# quorvexctl profile, format 1\n", 0), 0u) << text;
    EXPECT_THAT(text, HasSubstr("\ndelay_off_time = 1 Min\n"));
    // Values are written in the list spelling, with its inner spaces kept.
    EXPECT_THAT(text, HasSubstr("\nvoltage_level = 11.5V / 10.5V       23.0V / 21.0V\n"));
    EXPECT_THAT(text, Not(HasSubstr("ignition")));
    // export only reads.
    EXPECT_TRUE(SetCalls().empty());

    // Another vehicle: two groups differ.
    fake.Answer("GetGPOStatus", 1, {0, 1, 0, 0});
    // With the line above, two groups now differ from the profile: gpo2 reads High where the
    // profile says Low, and wwan 0 where it says 1.
    fake.Answer("GetWWANStatus", 1, {0, 0});
    fake.ClearCalls();
    const Result applied = Run({"apply", profile, "--json"});
    ASSERT_EQ(applied.code, 0) << applied.err;
    // Only the two groups that differ are sent.
    EXPECT_THAT(fake.CallNamesOf(kSetNames), ElementsAre("SetGPOControl", "SetWWANControl"));
    // The GPO group goes whole, with the three matching outputs as the device has them.
    EXPECT_THAT(SetCalls()[0].inputs, ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(SetCalls()[1].inputs, ElementsAre(1, 0));
    const Json document = applied.Document();
    EXPECT_EQ(document["ok"], true);
    EXPECT_EQ(document["changed"], true);
    std::map<std::string, Json> changed;
    int nUnchanged = 0;
    for (const Json& setting : document["settings"])
        if (setting["status"] == "changed")
            changed[setting["setting"]] = setting;
        else if (setting["status"] == "unchanged")
            ++nUnchanged;
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed["gpo2"]["from"]["text"], "High");
    EXPECT_EQ(changed["gpo2"]["to"]["text"], "Low");
    EXPECT_EQ(changed["wwan"]["to"]["code"], 1);
    // 23 settings minus the 2 changed.
    EXPECT_EQ(nUnchanged, 21);
    // No --save was given, so no flash write.
    EXPECT_EQ(document["saved"], false);
    EXPECT_EQ(fake.CountOf("GetGPOStatus"), 2); // before and read back

    fake.ClearCalls();
    // After the mirrored Sets the device matches the profile, so a second apply sends nothing.
    const Result again = Run({"apply", profile});
    EXPECT_EQ(again.code, 0);
    EXPECT_THAT(SetCalls(), IsEmpty());
    EXPECT_EQ(again.out, "0 changed, 23 already as in the profile.\n");

    // --save asks for the flash even when the settings already match: they may not be saved yet.
    const Result saved = Run({"apply", profile, "--save", "-q"});
    EXPECT_EQ(saved.code, 0);
    // -q removes the summary from standard output.
    EXPECT_THAT(saved.out, IsEmpty());
    EXPECT_THAT(fake.CallNamesOf(kSetNames), ElementsAre("SetFlashUpdate"));
    Remove(profile);
}

TEST_F(QuorvexctlTest, ADryRunShowsTheChangesAndSendsNothing)
{
    const std::string profile = TempFile("dry.txt");
    // Whole-line and trailing comments, leading spaces, no spaces around '=', and "SEC" in
    // capitals are all accepted.
    Write(profile, "# hand-written\ngps = Disable   # off on this fleet\n  delay_on_time=30 SEC\n"
                   "gpo4 = High\n");
    // --save has no effect in a dry run: nothing is sent, not even the flash write.
    const Result result = Run({"apply", profile, "--dry-run", "--save"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_THAT(SetCalls(), IsEmpty());
    // Lines follow the settings' own order, not the file's: gps came first in the file.
    EXPECT_THAT(Lines(result.out),
                ElementsAre("delay_on_time    10 sec -> 30 sec", "gpo4             Low -> High",
                            "gps              Enable -> Disable",
                            "3 to change, 0 already as in the profile (dry run: nothing sent)."));
    Remove(profile);
}

TEST_F(QuorvexctlTest, AProfileWithABadLineSendsNothing)
{
    const std::string profile = TempFile("bad.txt");
    Write(profile, "gpo1 = High\n\n# next line is wrong\ngps = maybe\nwwan = Enable\n"
                   "ignition = ON\nno equals sign\ngpo1 = Low\n");
    const Result result = Run({"apply", profile, "--save"});
    EXPECT_EQ(result.code, 2);
    // Every bad line is reported, not only the first, each as file:line:.
    EXPECT_THAT(result.err, HasSubstr(profile + ":4: gps: \"maybe\" is not allowed"));
    EXPECT_THAT(result.err, HasSubstr(profile + ":6: ignition is read only"));
    EXPECT_THAT(result.err, HasSubstr(profile + ":7: \"no equals sign\" is not setting = value"));
    EXPECT_THAT(result.err, HasSubstr(profile + ":8: gpo1 is given twice (first on line 1)"));
    EXPECT_THAT(result.err, HasSubstr("nothing sent"));
    // Nothing at all is called, not even Connect.
    EXPECT_THAT(fake.CallNames(), IsEmpty());

    // A file that cannot be read gets the same exit 2 as a bad line.
    const Result missing = Run({"apply", TempFile("none.txt")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_THAT(missing.err, HasSubstr("cannot read"));
    Remove(profile);
}

// Profiles come from anywhere; every doubt about their bytes is refused, names its line and sends
// nothing, and what PowerShell or Notepad writes is read as the plain text it is.
TEST_F(QuorvexctlTest, AProfileIsReadAsBytesAndEveryDoubtSendsNothing)
{
    // Encodes ASCII-only text as UTF-16 after the matching byte-order mark; each character becomes
    // two bytes with a zero high byte, in the byte order chosen.
    const auto utf16 = [](const std::string& text, bool bBigEndian)
    {
        std::string bytes = bBigEndian ? "\xfe\xff" : "\xff\xfe";
        for (char c : text)
            bytes += bBigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* error; // nullptr: accepted, the same as the plain text
    };
    // Each accepted case sets gpo1 = High while the device has Low, so the dry run must report it
    // as differing.
    const Case cases[] = {
        {"empty", "", "the profile names no setting"},
        {"comments only", "# one\n\n  # two\n", "the profile names no setting"},
        {"the header alone", "# quorvexctl profile, format 1\r\n", "the profile names no setting"},
        {"plain", "# quorvexctl profile, format 1\r\ngpo1 = High\r\n", nullptr},
        {"a UTF-8 byte-order mark", "\xef\xbb\xbfgpo1 = High\n", nullptr},
        {"UTF-16LE", utf16("# quorvexctl profile, format 1\r\ngpo1 = High\r\n", false), nullptr},
        {"UTF-16BE", utf16("gpo1 = High\r\n", true), nullptr},
        {"CR line ends", "# old Mac\rgpo1 = High\rgps = Enable\r", nullptr},
        {"no line end at the end", "gps = Enable\ngpo1 = High", nullptr},
        {"NUL", std::string("gpo1 = High\ngps\0 = Enable\n", 26),
         ":2: the control byte \\x00 is no text: \"gps\\x00 = Enable\""},
        {"Ctrl+Z", "gpo1 = High\n\x1a", ":2: the control byte \\x1a"},
        {"a 5 MB line", "gpo1 = " + std::string(5 << 20, 'H'),
         ":1: the line is longer than 4096 bytes: \"gpo1 = HHH"},
        {"cut in the middle of a line", "gpo1 = High\ngps = Disa",
         ":2: gps: \"Disa\" is not allowed"},
        {"UTF-16 cut in the middle of a character", utf16("gpo1 = High", false) + "g",
         "UTF-16 but cut in the middle of a character"},
        {"a newer format", "# quorvexctl profile, format 2\ngpo1 = High\n",
         ":1: the profile is of format \"2\"; this quorvexctl reads format 1 only"},
        {"a format with a fraction", "# quorvexctl profile, format 2.0\ngpo1 = High\n",
         ":1: the profile is of format \"2.0\""},
        {"a format with a comment", "# quorvexctl profile, format 2 # note\ngpo1 = High\n",
         ":1: the profile is of format \"2 # note\""},
        {"a setting twice", "gpo1 = High\ngpo1 = Low\n",
         ":2: gpo1 is given twice (first on line 1)"},
    };
    const std::string profile = TempFile("bytes.txt");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written in binary, so the bytes, including CRs and NULs, reach the file unchanged.
        WriteBytes(profile, c.bytes);
        // Cleared for each case, so the empty check below concerns that case alone.
        fake.ClearCalls();
        // A dry run with --json prints a document even when the profile is refused.
        const Result result = Run({"apply", profile, "--dry-run", "--json"});
        const Json document = result.Document();
        if (!c.error)
        {
            EXPECT_EQ(result.code, 0) << result.err;
            // Every accepted encoding and line ending gives the same setting.
            EXPECT_EQ(Statuses(document, "settings")["gpo1"], "differs");
            continue;
        }
        EXPECT_EQ(result.code, 2);
        EXPECT_EQ(document["ok"], false);
        EXPECT_THAT(result.err, HasSubstr(c.error));
        // Even for the 5 MB line (5 << 20 is 5,242,880 H's), the message quotes only the start,
        // keeping standard error under 1000 bytes.
        EXPECT_LT(result.err.size(), 1000u);
        EXPECT_THAT(fake.CallNames(), IsEmpty());
    }
    Remove(profile);

    // A folder and a file that does not exist, neither of them a profile.
    const std::pair<std::string, const char*> files[] = {
        {Utf8(m_scratch.Path()), "is a folder, not a profile; nothing sent"},
        {TempFile("missing.txt"), "cannot read"},
    };
    for (const auto& [file, error] : files)
    {
        // Without --json these still end with usage exit 2.
        const Result result = Run({"apply", file});
        EXPECT_EQ(result.code, 2);
        EXPECT_THAT(result.err, HasSubstr(error));
    }
    EXPECT_THAT(fake.CallNames(), IsEmpty());
}

// A profile of many bad lines says what is wrong with the first ones and how many more there are,
// in text and JSON alike, not a message a line.
TEST_F(QuorvexctlTest, ManyBadLinesGiveTheFirstTwentyAndACount)
{
    const std::string profile = TempFile("bad lines.txt");
    std::string bytes;
    // 50000 lines, each with a value gpo1 does not have.
    for (int i = 0; i < 50000; ++i)
        bytes += "gpo1 = On\n";
    WriteBytes(profile, bytes);
    const Result result = Run({"apply", profile, "--json"});
    Remove(profile);
    EXPECT_EQ(result.code, kExitUsage);
    const std::vector<std::string> messages = Lines(result.err);
    // 22 lines: the first 20 problems, the count line at index 20, and one more line after it.
    ASSERT_EQ(messages.size(), 22u);
    EXPECT_THAT(messages[0], HasSubstr(":1: gpo1: \"On\" is not allowed"));
    // 20 shown plus 49980 is 50000, so one problem is counted for each line.
    EXPECT_THAT(messages[20], HasSubstr("and 49980 more problems"));
    // The JSON errors hold the same 22 entries.
    EXPECT_EQ(result.Document()["errors"].size(), 22u);
    EXPECT_THAT(fake.CallNames(), IsEmpty());
}

// For a management agent: the exit code alone tells whether the device holds the profile.
TEST_F(QuorvexctlTest, CheckComparesAndSendsNothing)
{
    const std::string profile = TempFile("check.txt");
    Write(profile, "gpo1 = Low\ngps = Enable\n");
    // The profile equals the device: gpo1 Low and gps Enable, as PlausibleDevice set them.
    const Result matches = Run({"check", profile});
    EXPECT_EQ(matches.code, 0);
    EXPECT_EQ(matches.out, "The device holds the profile: 2 settings as in " + profile + ".\n");

    Write(profile, "gpo1 = High\ngps = Disable\nbluetooth = Enable\n");
    const Result differs = Run({"check", profile});
    // Exit 6 means the device differs from the profile; the command itself succeeded.
    EXPECT_EQ(differs.code, 6);
    EXPECT_THAT(Lines(differs.out), ElementsAre("gpo1             device Low, profile High",
                                                "gps              device Enable, profile Disable",
                                                "2 differ, 1 as in the profile."));
    const Json document = Run({"check", profile, "--json"}).Document();
    // ok is true while matches is false, so ok reports whether the command worked, not whether the
    // device matches.
    EXPECT_EQ(document["ok"], true);
    EXPECT_EQ(document["matches"], false);
    EXPECT_EQ(document["settings"][0]["status"], "differs");

    // With one value unread, the comparison cannot be finished: exit 1 rather than 6.
    Refuse("GetBTStatus");
    const Result unknown = Run({"check", profile});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_THAT(unknown.err, HasSubstr("GetBTStatus failed"));
    EXPECT_THAT(SetCalls(), IsEmpty());
    Remove(profile);
}

// One vehicle's settings piped into the next: export - | apply -.
TEST_F(QuorvexctlTest, ExportToStandardOutputAppliesFromStandardInput)
{
    // "-" writes the profile to standard output.
    const Result exported = Run({"export", "-"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out.rfind("# quorvexctl profile, format 1\n", 0), 0u);
    EXPECT_THAT(exported.out, HasSubstr("\ngps = Enable\n"));
    // Writing the profile to standard output together with --json is a usage error.
    EXPECT_EQ(Run({"export", "-", "--json"}).code, 2);

    // The next vehicle has GPS off, so against the exported gps = Enable only that group differs.
    fake.Answer("GetGPSStatus", 1, {0});
    // The exported text becomes standard input for "apply -".
    input = exported.out;
    const Result applied = Run({"apply", "-", "-q"});
    EXPECT_EQ(applied.code, 0) << applied.err;
    EXPECT_THAT(fake.CallNamesOf(kSetNames), ElementsAre("SetGPSControl"));
}

TEST_F(QuorvexctlTest, ExportWritesNothingWhenAGroupCannotBeRead)
{
    const std::string profile = TempFile("partial.txt");
    Refuse("GetWiFiStatus");
    const Result result = Run({"export", profile});
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(result.err, HasSubstr("GetWiFiStatus failed"));
    EXPECT_EQ(::GetFileAttributesW(Native(profile).c_str()), INVALID_FILE_ATTRIBUTES);
}

// export never writes what apply would refuse.
TEST_F(QuorvexctlTest, ExportWritesOnlyAProfileApplyTakes)
{
    // BIOS text with a newline in it, which written raw would put "gpo1 = High" on a line of its
    // own in the profile.
    fake.SetBiosBytes("QVX\ngpo1 = High");
    const Result escaped = Run({"export", "-"});
    EXPECT_EQ(escaped.code, kExitDone);
    // The newline is written as \x0a, so the BIOS text stays inside its comment line.
    EXPECT_THAT(escaped.out, HasSubstr("from the device with BIOS QVX\\x0agpo1 = High.\n"));
    input = escaped.out;
    // check takes the export back and finds the device as in it.
    EXPECT_EQ(Run({"check", "-"}).code, kExitDone);

    const std::string profile = TempFile("undefined.txt");
    // 7 is none of gps's values; export stops with kExitDeviceFailed rather than write a value
    // apply would refuse.
    fake.Answer("GetGPSStatus", 1, {7});
    const Result result = Run({"export", profile});
    EXPECT_EQ(result.code, kExitDeviceFailed);
    EXPECT_THAT(result.err, HasSubstr("gps holds the code 7, which is none of its values"));
    // No file is created at all.
    EXPECT_EQ(::GetFileAttributesW(Native(profile).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(QuorvexctlTest, HelpExplainsEveryCommandAndTheSettings)
{
    const Result overview = Run({"help"});
    EXPECT_EQ(overview.code, 0);
    for (const char* command :
         {"info", "get", "set", "defaults", "save", "watch", "events", "export", "apply", "check"})
    {
        // Each command is listed on its own line, after two spaces and before a space.
        EXPECT_THAT(overview.out, HasSubstr(std::string("\n  ") + command + " ")) << command;
        const Result help = Run({"help", command});
        EXPECT_EQ(help.code, 0) << command;
        EXPECT_THAT(help.out, HasSubstr(std::string("quorvexctl ") + command)) << command;
        EXPECT_THAT(help.out, HasSubstr("Example")) << command;
    }
    const Result settings = Run({"help", "settings"});
    EXPECT_THAT(settings.out, HasSubstr("delay_off_time   Delay Off Time"));
    EXPECT_THAT(settings.out, HasSubstr("0 \"20 sec\", 1 \"1 Min\""));
    // An unknown help topic, --csv together with --json, and --interval 5 are all usage errors,
    // and none of them reaches the device.
    EXPECT_EQ(Run({"help", "nothing"}).code, 2);
    EXPECT_EQ(Run({"watch", "--csv", "--json"}).code, 2);
    EXPECT_EQ(Run({"watch", "--interval", "5"}).code, 2);
    EXPECT_THAT(fake.CallNames(), IsEmpty());
}

// A script's author reads the exit codes in the documentation: it must say what help says.
TEST_F(QuorvexctlTest, TheDocumentedExitCodesAreTheOnesHelpPrints)
{
    const std::string help = Run({"help"}).out;
    std::vector<std::string> documented;
    // Table rows whose third character is a digit are the exit-code rows, so the header and the
    // separator row drop out.
    for (const std::string& line :
         Lines(FileText(OwnFolder() + QUORVEX_COMMAND_LINE_DOC_FROM_TEST)))
        if (line.size() > 2 && line[0] == '|' && std::isdigit(static_cast<unsigned char>(line[2])))
            documented.push_back(line);
    // Same count, and compared by index below, so the order must match kExitCodes too.
    ASSERT_EQ(documented.size(), std::size(kExitCodes));
    for (size_t i = 0; i < documented.size(); ++i)
    {
        const ExitCodeMeaning& exit = kExitCodes[i];
        EXPECT_EQ(documented[i], "| " + std::to_string(exit.code) + " | " + exit.name + " | " +
                                     exit.meaning + " |");
        // resize pads or cuts the row to 21 characters, and the first 20 characters of the meaning
        // must follow. For example, code 5 with a four-letter name fills 2+1+2+4 = 9 characters
        // and gets 12 spaces.
        std::string row = "  " + std::to_string(exit.code) + "  " + exit.name;
        row.resize(21, ' ');
        EXPECT_THAT(help, HasSubstr(row + std::string(exit.meaning).substr(0, 20))) << row;
    }
}
} // namespace

TEST_F(QuorvexctlTest, ThePolicyTurnsOffEveryCommandThatChangesTheDeviceBeforeItConnects)
{
    TestPolicy policy;
    // A value of 1 under HKEY_CURRENT_USER turns changes off.
    policy.Dword(HKEY_CURRENT_USER, 1);
    const std::string profile = TempFile("policy.txt");
    Write(profile, "gpo1 = Low\n");
    // Each of these writes to the device; apply is refused even though only the flash write would
    // follow with --save.
    const std::vector<std::string> refused[] = {
        {"set", "gpo1=High", "--json"},
        {"defaults", "--json"},
        {"save", "--json"},
        {"apply", profile, "--json"},
        {"apply", profile, "--save", "--json"},
    };
    for (const std::vector<std::string>& args : refused)
    {
        SCOPED_TRACE(args[0]);
        fake.ClearCalls();
        const Result result = Run(args);
        EXPECT_EQ(result.code, kExitTurnedOff);
        EXPECT_THAT(result.err,
                    HasSubstr("quorvexctl: changes are turned off by the administrator"));
        // Refused before connecting: no call reaches the device.
        EXPECT_THAT(fake.CallNames(), IsEmpty());
        // A JSON document is still printed, as for any failure.
        EXPECT_EQ(result.Document()["ok"], false);
        EXPECT_EQ(result.Document()["changed"], false);
    }
    // What only reads, and the dry run, which sends nothing, still run.
    const std::vector<std::string> allowed[] = {{"get", "gpo1"},
                                                {"info"},
                                                {"check", profile},
                                                {"apply", profile, "--dry-run"},
                                                {"export", TempFile("policy-export.txt")},
                                                {"watch", "--count", "1"}};
    // Commands that only read, and the dry run, end with kExitDone.
    for (const std::vector<std::string>& args : allowed)
    {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(Run(args).code, kExitDone);
    }
    Remove(profile);
    Remove(TempFile("policy-export.txt"));
}

TEST_F(QuorvexctlTest, ThePolicyValueZeroOrOfAnotherTypeLeavesChangesOn)
{
    TestPolicy policy;
    // 0 under HKEY_LOCAL_MACHINE and the string "1" under HKEY_CURRENT_USER: neither turns changes
    // off.
    policy.Dword(HKEY_LOCAL_MACHINE, 0);
    policy.String(HKEY_CURRENT_USER, L"1");
    const Result result = Run({"set", "gpo1=High"});
    EXPECT_EQ(result.code, kExitDone) << result.err;
    EXPECT_THAT(SetCalls(), Not(IsEmpty()));
}

// The administrator's settings policy as a profile that needs no file: what it sets is compared
// and applied as one change, its mistakes are said and left aside, and ReadOnly does not stop it.
TEST_F(QuorvexctlTest, ThePolicyIsCheckedAndAppliedLikeAProfile)
{
    TestPolicy policy;
    // A policy value may be given as text or as a code; "gpss" is no setting name.
    policy.SetText(L"gpo2", L"High");
    policy.SetCode(L"gps", 0);
    policy.SetCode(L"bluetooth", 1); // as the device has it
    policy.SetText(L"gpss", L"Enable");

    const Result differs = Run({"check", "--policy", "--json"});
    // The unknown name is warned about and left aside, not a usage error; the exit is kExitDiffers
    // because gpo2 and gps differ.
    EXPECT_EQ(differs.code, kExitDiffers) << differs.err;
    EXPECT_THAT(differs.err, HasSubstr("quorvexctl: the policy value \"gpss\" is ignored"));
    const Json document = differs.Document();
    EXPECT_EQ(document["policy"], true);
    EXPECT_EQ(document["matches"], false);
    EXPECT_EQ(document["warnings"].size(), 1u);
    // Only the three known names get a status; the ignored one has none.
    EXPECT_EQ(Statuses(document, "settings"),
              (std::map<std::string, std::string>{
                  {"gpo2", "differs"}, {"bluetooth", "unchanged"}, {"gps", "differs"}}));
    EXPECT_THAT(SetCalls(), IsEmpty());

    // Changes are turned off for the technician, not for the administrator's own settings.
    policy.Dword(HKEY_LOCAL_MACHINE, 1);
    // Changes are now off under HKEY_LOCAL_MACHINE too.
    const std::string profile = TempFile("policy-profile.txt");
    Write(profile, "gpo1 = High\n");
    // A profile from a file is refused as usual.
    EXPECT_EQ(Run({"apply", profile}).code, kExitTurnedOff);
    Remove(profile);
    // apply --policy still runs, and --save writes the flash.
    const Result applied = Run({"apply", "--policy", "--save"});
    EXPECT_EQ(applied.code, kExitDone) << applied.err;
    EXPECT_THAT(applied.out, HasSubstr("2 changed, 1 already as in the policy."));
    std::vector<std::pair<std::string, std::vector<int>>> sent;
    for (const DeviceCall& call : SetCalls())
        sent.emplace_back(call.name, call.inputs);
    // gpo2 set to High turns the device's {0,0,0,0} into (0,1,0,0), and gps goes as code 0.
    // bluetooth already held 1, so it is not sent. The flash write comes last, with no inputs.
    EXPECT_EQ(
        sent,
        (std::vector<std::pair<std::string, std::vector<int>>>{
            {"SetGPOControl", {0, 1, 0, 0}}, {"SetGPSControl", {0}}, {"SetFlashUpdate", {}}}));

    // After the mirrored Sets, the device holds all three policy values.
    const Result matches = Run({"check", "--policy"});
    EXPECT_EQ(matches.code, kExitDone) << matches.err;
    EXPECT_THAT(matches.out,
                HasSubstr("The device holds the policy: 3 settings as in the policy."));

    const Json got = Run({"get", "gpo1", "gpo2", "--json"}).Document();
    // get adds a "policy" entry only to values the policy names, holding the policy's text and
    // code.
    EXPECT_FALSE(got["gpo1"].contains("policy"));
    EXPECT_EQ(got["gpo2"]["policy"], (Json{{"text", "High"}, {"code", 1}}));
}

TEST_F(QuorvexctlTest, APolicyThatSetsNothingIsHeldAndNothingIsSent)
{
    TestPolicy policy;
    // First with no settings key at all, then with the key present but empty: both mean the policy
    // sets nothing.
    for (bool bKey : {false, true})
    {
        if (bKey)
            policy.CreateSettingsKey();
        fake.ClearCalls();
        const Result check = Run({"check", "--policy"});
        EXPECT_EQ(check.code, kExitDone) << check.err;
        EXPECT_THAT(check.out, HasSubstr("The policy sets no settings"));
        const Result apply = Run({"apply", "--policy", "--save", "--json"});
        EXPECT_EQ(apply.code, kExitDone) << apply.err;
        EXPECT_EQ(apply.Document()["saved"], false);
        // Nothing is called, not even Connect, and --save writes no flash.
        EXPECT_THAT(fake.CallNames(), IsEmpty());
    }
    // check needs a profile or --policy, and giving both is a usage error too.
    EXPECT_EQ(Run({"check"}).code, kExitUsage);
    EXPECT_EQ(Run({"check", "--policy", "profile.txt"}).code, kExitUsage);
}
