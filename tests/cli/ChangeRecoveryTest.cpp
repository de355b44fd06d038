// A change cut off (a kill, a power loss) or interrupted (Ctrl+C, a closed console) leaves the
// device as it was or as asked: the change record each change keeps until it ends, the next
// command putting it back, and the console handler's interruption.
#include <atomic>
#include <filesystem>
#include <thread>

#include "device/ChangeRecord.h"
#include "tests/cli/QuorvexctlFixture.h"
#include "support/Files.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

namespace
{
std::vector<std::wstring> Records()
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found = {};
    const HANDLE hFind = ::FindFirstFileW((FakeDevice::RecordFolder() + L"\\*").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    while (::FindNextFileW(hFind, &found));
    ::FindClose(hFind);
    return names;
}

const char kCutOffApply[] = "# Quorvex change record, format 1\r\n"
                            "program = quorvexctl apply\r\n"
                            "started = 2026-12-17T10:00:00Z\r\n"
                            "GetGPOStatus = 0, 0, 0, 0\r\n"
                            "GetGPSStatus = 1\r\n";

class ChangeRecoveryTest : public QuorvexctlTest
{
};

TEST_F(ChangeRecoveryTest, TheNextCommandPutsBackAChangeThatWasCutOffAndSaysSo)
{
    // The outputs were sent, GPS was not yet.
    fake.Answer("GetGPOStatus", 1, {1, 0, 1, 0});
    FakeDevice::LeaveRecord(kCutOffApply);

    const Result result = Run({"get", "gpo1", "gps", "--json"});
    EXPECT_EQ(result.code, kExitDone) << result.err;
    EXPECT_THAT(fake.CallNamesOf(kSetNames), ElementsAre("SetGPOControl"));
    EXPECT_THAT(SetCalls()[0].inputs, ElementsAre(0, 0, 0, 0));
    const Json document = result.Document();
    EXPECT_EQ(document["changed"], true);
    EXPECT_EQ(Statuses(document, "recovered"),
              (std::map<std::string, std::string>{{"gpo1", "restored"},
                                                  {"gpo2", "restored"},
                                                  {"gpo3", "restored"},
                                                  {"gpo4", "restored"},
                                                  {"gps", "unchanged"}}));
    // Its own work comes after: it reads the values put back.
    EXPECT_EQ(document["gpo1"]["code"], 0);
    EXPECT_THAT(Lines(result.err),
                ElementsAre("quorvexctl: a change by quorvexctl apply was cut off; put back as it "
                            "was: gpo1 Low, gpo2 Low, gpo3 Low, gpo4 Low"));
    EXPECT_THAT(Records(), IsEmpty());

    // Once put back, it is over.
    fake.ClearCalls();
    EXPECT_EQ(Run({"get", "gpo1", "--json"}).Document().contains("recovered"), false);
    EXPECT_THAT(SetCalls(), IsEmpty());
}

TEST_F(ChangeRecoveryTest, APutBackThatFailsIsSaidAndTriedAgainByTheNextCommand)
{
    fake.Answer("GetGPOStatus", 1, {1, 0, 1, 0});
    Refuse("SetGPOControl");
    FakeDevice::LeaveRecord(kCutOffApply);

    const Result failed = Run({"set", "bluetooth=Disable", "--json"});
    EXPECT_EQ(failed.code, kExitPartlyApplied);
    EXPECT_THAT(failed.err, HasSubstr("a change by quorvexctl apply was cut off and could not be "
                                      "put back: gpo1 is High (was Low), gpo3 is High (was Low)"));
    EXPECT_THAT(fake.CallNamesOf(kSetNames), ElementsAre("SetGPOControl")); // not its own Set
    EXPECT_EQ(failed.Document()["recovered"][0]["found"]["code"], 1);
    EXPECT_THAT(Records(), SizeIs(1));

    refused.clear();
    fake.Answer("SetGPOControl", 1);
    const Result retried = Run({"set", "bluetooth=Disable"});
    EXPECT_EQ(retried.code, kExitDone) << retried.err;
    EXPECT_THAT(fake.CallNamesOf(kSetNames),
                ElementsAre("SetGPOControl", "SetGPOControl", "SetBTControl"));
    EXPECT_THAT(Records(), IsEmpty());
}

TEST_F(ChangeRecoveryTest, ADamagedRecordIsReportedAndNotActedOn)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"another header", "# quorvexctl profile, format 1\r\ngps = 1\r\n", "does not begin"},
        {"an unknown group", "# Quorvex change record, format 1\r\nGetSecret = 1\r\n",
         "no group of settings"},
        {"a read-only group", "# Quorvex change record, format 1\r\nGetGPIStatus = 0,0,0,0,0\r\n",
         "no group of settings"},
        {"a value out of range", "# Quorvex change record, format 1\r\nGetGPSStatus = 7\r\n",
         "does not take"},
        {"too few values", "# Quorvex change record, format 1\r\nGetGPOStatus = 0, 1\r\n",
         "holds 2 values"},
        {"no number", "# Quorvex change record, format 1\r\nGetGPSStatus = yes\r\n",
         "does not take"},
        {"nothing named", "# Quorvex change record, format 1\r\n", "names no group"},
        {"too large", std::string(20000, '#'), "too large"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeDevice::ClearRecords();
        fake.ClearCalls();
        FakeDevice::LeaveRecord(c.text);
        const Result result = Run({"get", "gps", "--json"});
        EXPECT_EQ(result.code, kExitDone);
        EXPECT_THAT(SetCalls(), IsEmpty());
        const Json document = result.Document();
        ASSERT_THAT(document["recovered"], SizeIs(1));
        EXPECT_EQ(document["recovered"][0]["status"], "damaged");
        EXPECT_THAT(document["recovered"][0]["record"].get<std::string>(), HasSubstr(c.reason));
        EXPECT_THAT(result.err, HasSubstr("a change record is damaged and was not acted on"));
        EXPECT_THAT(Records(), SizeIs(1)); // left for someone to look at
    }
}

TEST_F(ChangeRecoveryTest, AChangeIsRecordedBeforeItsFirstSetAndTheRecordGoesWhenItEnds)
{
    std::string recorded;
    fake.onCall = [&, mirror = fake.onCall](const std::string& name)
    {
        if (name == "SetGPOControl" && Records().size() == 1)
            recorded = FileText(FakeDevice::RecordFolder() + L"\\" + Records()[0]);
        mirror(name);
    };
    const Result result = Run({"set", "gpo2=High", "gps=Disable", "bluetooth=Enable"});
    EXPECT_EQ(result.code, kExitDone) << result.err;
    // The groups it sends, as they were; not Bluetooth, which is already so.
    EXPECT_THAT(recorded, HasSubstr("program = quorvexctl set\n"));
    EXPECT_THAT(recorded, HasSubstr("\nGetGPOStatus = 0, 0, 0, 0\nGetGPSStatus = 1\n"));
    EXPECT_THAT(recorded, Not(HasSubstr("GetBTStatus")));
    EXPECT_THAT(Records(), IsEmpty());

    // Factory defaults change every group at once.
    fake.onCall = [&, mirror = fake.onCall](const std::string& name)
    {
        if (name == "SetLoadDefault" && Records().size() == 1)
            recorded = FileText(FakeDevice::RecordFolder() + L"\\" + Records()[0]);
        mirror(name);
    };
    EXPECT_EQ(Run({"defaults"}).code, kExitDone);
    EXPECT_THAT(recorded, HasSubstr("program = quorvexctl defaults\n"));
    EXPECT_THAT(recorded, HasSubstr("GetWiFiStatus = 1, 1, 0, 1\n"));
    EXPECT_THAT(Records(), IsEmpty());
}

// The WiFi group holds two values no page shows: a change sends them as 1 and 1, as the window
// does, but putting it back sends them as they were read.
TEST_F(ChangeRecoveryTest, WiFiIsPutBackWithTheValuesItHad)
{
    fake.Answer("GetWiFiStatus", 1, {1, 1, 0, 0});
    Refuse("SetGPSControl");
    const Result result = Run({"set", "wifi_cn4=Disable", "gps=Disable", "--json"});
    EXPECT_EQ(result.code, kExitDeviceFailed);
    std::vector<std::vector<int>> sent;
    for (const DeviceCall& call : fake.CallsOf({"SetWiFiControl"}))
        sent.push_back(call.inputs);
    EXPECT_THAT(sent, ElementsAre(ElementsAre(0, 1, 1, 1), ElementsAre(1, 1, 0, 0)));
    EXPECT_EQ(result.Document()["settings"][0]["status"], "restored");
    EXPECT_EQ(result.Document()["changed"], false);
}

// Ctrl+C (or a console closed, logoff, shutdown) at a point of a change of three groups, sent in
// this order: the wake-up time, the outputs, GPS.
struct StopCase
{
    const char* what;
    const char* at; // the call during which the user stops it; "" before the device is taken
    std::map<std::string, std::string> statuses;
    std::vector<std::string> sets;
};

class InterruptionTest : public QuorvexctlTest, public ::testing::WithParamInterface<StopCase>
{
};

const StopCase kStopCases[] = {
    {"while waiting for the device", "", {}, {}},
    {"while reading",
     "GetGPSStatus",
     {{"wakeup_minute", "not sent"}, {"gpo1", "not sent"}, {"gps", "not sent"}},
     {}},
    {"after the first group",
     "SetAlarmTimer",
     {{"wakeup_minute", "restored"}, {"gpo1", "not sent"}, {"gps", "not sent"}},
     {"SetRTCTimer", "SetAlarmTimer", "SetRTCTimer", "SetAlarmTimer"}},
    {"after the last group, before the save",
     "SetGPSControl",
     {{"wakeup_minute", "restored"}, {"gpo1", "restored"}, {"gps", "restored"}},
     {"SetRTCTimer", "SetAlarmTimer", "SetGPOControl", "SetGPSControl", "SetGPSControl",
      "SetGPOControl", "SetRTCTimer", "SetAlarmTimer"}},
};

TEST_P(InterruptionTest, NothingMoreIsSentAndWhatChangedGoesBack)
{
    const StopCase& c = GetParam();
    const std::string profile = TempFile("stop.txt");
    Write(profile, "gps = Disable\nwakeup_minute = 30\ngpo1 = High\n");
    if (*c.at == '\0')
    {
        fake.lock.busy = true;
        ::SetEvent(stop.Stop());
    }
    fake.onCall = [&, mirror = fake.onCall](const std::string& name)
    {
        mirror(name);
        if (name == c.at)
            stop.OnControl(CTRL_C_EVENT);
    };
    const Result result = Run({"apply", profile, "--save", "--json", "--wait", "30"});
    Remove(profile);
    EXPECT_EQ(result.code, kExitInterrupted) << result.err;
    const Json document = result.Document();
    EXPECT_THAT(result.err, HasSubstr("interrupted"));
    EXPECT_EQ(Statuses(document, "settings"), c.statuses);
    std::vector<std::string> sets;
    for (const DeviceCall& call : SetCalls())
        sets.push_back(call.name);
    EXPECT_EQ(sets, c.sets);
    EXPECT_EQ(fake.CountOf("SetFlashUpdate"), 0);
    EXPECT_THAT(Records(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Points, InterruptionTest, ::testing::ValuesIn(kStopCases),
                         CaseName<StopCase>);

// Ctrl+C right after each call of a change, for every call: up to the change's last read-back it
// stops the change and all goes back as it was (exit 8); after that the change stands with its
// own exit code, and the command says that the stop came too late to put anything back.
TEST_F(ChangeRecoveryTest, AStopAfterAnyCallPutsTheChangeBackUntilTheChangeIsComplete)
{
    const std::string profile = TempFile("every-call.txt");
    Write(profile, "gps = Disable\nwakeup_minute = 30\ngpo1 = High\n");
    struct Command
    {
        const char* what;
        std::vector<std::string> args;
        const char* completeAfter; // the change's last call; the ones after it come too late
    };
    const Command commands[] = {
        {"apply", {"apply", profile}, "GetGPSStatus"},
        {"apply --save", {"apply", profile, "--save"}, "GetGPSStatus"},
        {"set", {"set", "gpo2=High", "bluetooth=Disable"}, "GetBTStatus"},
        {"defaults", {"defaults"}, "SetLoadDefault"},
    };
    const auto mirror = fake.onCall;
    // The fake's factory defaults: other outputs, Bluetooth off.
    const auto device = [&](const std::string& name)
    {
        mirror(name);
        if (name == "SetLoadDefault")
        {
            fake.Answer("GetGPOStatus", 1, {1, 1, 1, 1});
            fake.Answer("GetBTStatus", 1, {0});
        }
    };
    // What the device holds, as get shows it.
    const auto holds = [&]
    {
        fake.onCall = device;
        Json document = Run({"get", "--json"}).Document();
        for (const char* member : {"ok", "changed", "errors", "warnings", "recovered"})
            document.erase(member);
        return document;
    };
    for (const Command& command : commands)
    {
        SCOPED_TRACE(command.what);
        PlausibleDevice();
        const Json before = holds();
        fake.ClearCalls();
        ASSERT_EQ(Run(command.args).code, kExitDone);
        const std::vector<std::string> calls = fake.CallNames();
        const Json after = holds();
        ASSERT_NE(after, before);
        const auto complete =
            std::find(calls.rbegin(), calls.rend(), command.completeAfter).base() - calls.begin();
        // The last call, Disconnect, comes after the command has ended.
        for (size_t n = 1; n + 1 < calls.size(); ++n)
        {
            SCOPED_TRACE("stopped after call " + std::to_string(n) + ": " + calls[n - 1]);
            PlausibleDevice();
            ::ResetEvent(stop.Stop());
            fake.ClearCalls();
            size_t count = 0;
            fake.onCall = [&](const std::string& name)
            {
                device(name);
                if (++count == n)
                    stop.OnControl(CTRL_C_EVENT);
            };
            std::vector<std::string> args = command.args;
            args.push_back("--json");
            const Result result = Run(args);
            ::ResetEvent(stop.Stop());
            const bool bInTime = n <= static_cast<size_t>(complete);
            EXPECT_EQ(result.code, bInTime ? kExitInterrupted : kExitDone) << result.err;
            EXPECT_EQ(holds(), bInTime ? before : after);
            const Json document = result.Document();
            if (bInTime)
                EXPECT_FALSE(document.contains("warnings")) << result.err;
            else
                EXPECT_EQ(document["warnings"],
                          Json::array({"interrupted after the change was complete: nothing put "
                                       "back"}));
            EXPECT_THAT(Records(), IsEmpty());
        }
    }
    Remove(profile);
}

// The records are replaced, never removed first: a kill at any instruction finds one.
TEST_F(ChangeRecoveryTest, ARecordIsReplacedOnlyOnceItsSuccessorIsWritten)
{
    ChangeRecord record;
    std::string error;
    ASSERT_TRUE(record.Write("quorvexctl apply", {{&kGPO, {0, 0, 0, 0}}, {&kGPS, {1}}}, error));
    ASSERT_THAT(Records(), SizeIs(1));
    const std::wstring first = Records()[0];
    ASSERT_TRUE(record.Write("quorvexctl apply", {{&kGPO, {0, 0, 0, 0}}}, error));
    ASSERT_THAT(Records(), SizeIs(1));
    EXPECT_NE(Records()[0], first);

    // Where the next one cannot be written, the last one stays whole.
    const std::wstring kept = Records()[0];
    const std::wstring file = FakeDevice::RecordFolder() + L"-file";
    std::ofstream(std::filesystem::path(file)) << "not a folder";
    SetChangeRecordFolder(file);
    EXPECT_FALSE(record.Write("quorvexctl apply", {{&kGPO, {0, 0, 0, 0}}}, error));
    SetChangeRecordFolder(FakeDevice::RecordFolder());
    EXPECT_THAT(error, HasSubstr("-file cannot be used: it is a file, not a folder"));
    EXPECT_THAT(Records(), ElementsAre(kept));
    record.Remove();
    EXPECT_THAT(Records(), IsEmpty());

    // quorvexctl says so, and sends nothing.
    SetChangeRecordFolder(file);
    const Result result = Run({"set", "gps=Disable"});
    SetChangeRecordFolder(FakeDevice::RecordFolder());
    ::DeleteFileW(file.c_str());
    EXPECT_EQ(result.code, kExitDeviceFailed);
    EXPECT_THAT(result.err, HasSubstr("nothing sent: the folder "));
    EXPECT_THAT(result.err, HasSubstr("cannot be used: it is a file, not a folder"));
    EXPECT_THAT(SetCalls(), IsEmpty());
}

// Any user can write a record: what it says is shown, never obeyed by the console.
TEST_F(ChangeRecoveryTest, TextFromARecordIsShownWithItsControlCharactersEscaped)
{
    fake.Answer("GetGPSStatus", 1, {0});
    FakeDevice::LeaveRecord("# Quorvex change record, format 1\r\n"
                            "program = evil\x1b]0;owned\x07 \xc2\x9b"
                            "2J\r\n"
                            "GetGPSStatus = 1\r\n");
    FakeDevice::LeaveRecord("# Quorvex change record, format 1\r\nGet\x1b[2J = 1\r\n",
                            L"0001d96f5e8a1b00-4242.change");
    const Result result = Run({"get", "gps"});
    EXPECT_EQ(result.code, kExitDone) << result.err;
    EXPECT_THAT(result.err, HasSubstr("a change by evil\\x1b]0;owned\\x07 \\u009b2J was cut off"));
    EXPECT_THAT(result.err, HasSubstr("names \"Get\\x1b[2J\", which is no group"));
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(result.err.find("\xc2\x9b"), std::string::npos);
}

// Output is data: a write that fails is a failure, said on standard error, with its own exit code;
// watch and events end at once, letting the device go.
TEST_F(QuorvexctlTest, OutputThatCannotBeWrittenIsAFailure)
{
    whileWaiting = [this]
    {
        fake.RegisteredCallback()(0x01);
        return false;
    };
    const std::vector<std::string> commands[] = {
        {"get", "gps"},  {"get", "--json"},         {"info"},
        {"export", "-"}, {"watch", "--count", "5"}, {"events", "--for", "60"},
        {"check", "-"},  {"set", "gps=Disable"},
    };
    input = "gps = Enable\n";
    outputRefused = true;
    for (const std::vector<std::string>& args : commands)
    {
        SCOPED_TRACE(args[0]);
        fake.ClearCalls();
        waits.clear();
        const Result result = Run(args);
        EXPECT_EQ(result.code, kExitOutputLost);
        EXPECT_THAT(Lines(result.err),
                    testing::Contains(HasSubstr("quorvexctl: standard output cannot be written")));
        EXPECT_LE(waits.size(), 1u); // watch and events end at their first failed write
        EXPECT_EQ(fake.CallNames().back(), "Disconnect");
    }
    outputRefused = false;

    // -q leaves out what is said, never the data asked for.
    EXPECT_THAT(Run({"export", "-", "-q"}).out, HasSubstr("\ngps = Disable\n"));
    EXPECT_EQ(Run({"get", "gps", "-q"}).out, "gps              Disable  (0)\n");
    EXPECT_EQ(Run({"set", "gps=Enable", "-q", "--json"}).Document()["ok"], true);
    EXPECT_EQ(Run({"set", "gps=Disable", "-q"}).out, "");

    // A file that cannot be written is left as it was.
    const std::string file = TempFile("kept.txt");
    Write(file, "# the old profile\n");
    const std::wstring blocker =
        Wide(file) + L"." + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    ::CreateDirectoryW(blocker.c_str(), nullptr);
    const Result result = Run({"export", file, "--json"});
    ::RemoveDirectoryW(blocker.c_str());
    EXPECT_EQ(result.code, kExitOutputLost);
    EXPECT_THAT(result.err, HasSubstr("the file is left as it was"));
    EXPECT_EQ(FileText(Wide(file)), "# the old profile\n");
    Remove(file);
}

// Every number is read as a decimal, in 64 bits; global options go before or after the command;
// a wrong command line under --json still gives one document.
TEST_F(QuorvexctlTest, NumbersAndOptionsAreReadAsAScriptMeansThem)
{
    fake.lock.busy = true;
    const Result octal = Run({"get", "gps", "--wait", "010"});
    EXPECT_EQ(octal.code, kExitBusy);
    EXPECT_EQ(fake.lock.lastWaitMs, 10000u);
    EXPECT_EQ(Run({"--wait", "09", "get", "gps"}).code, kExitBusy);
    EXPECT_EQ(fake.lock.lastWaitMs, 9000u);
    fake.lock.busy = false;
    EXPECT_EQ(Run({"--wait", "10", "get", "gps"}).code, kExitDone);
    for (const char* wrong : {"0x10", "-1", "86401", "1e3", "99999999999999999999", ""})
    {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(Run({"get", "--wait", wrong}).code, kExitUsage);
    }

    // --for beyond 49.7 days of milliseconds in 32 bits: it runs on, in slices.
    whileWaiting = [this] { return waits.size() == 10; };
    EXPECT_EQ(Run({"events", "--for", "4294968"}).code, kExitDone);
    EXPECT_EQ(waits.size(), 10u);

    const std::vector<std::string> wrongLines[] = {
        {"--json", "set"}, {"--json", "bogus"}, {"get", "--json", "--bogus"}};
    for (const std::vector<std::string>& args : wrongLines)
    {
        SCOPED_TRACE(args[1]);
        const Result result = Run(args);
        EXPECT_EQ(result.code, kExitUsage);
        const Json document = result.Document();
        EXPECT_EQ(document["ok"], false);
        EXPECT_THAT(document["errors"], SizeIs(1));
    }
}

// A device gone in the middle: watch says so once after a run of failed samples, and events finds
// out by asking it now and then.
TEST_F(QuorvexctlTest, WatchAndEventsEndWhenTheDeviceIsGone)
{
    Refuse("GetIgnitionStatus");
    const Result watch = Run({"watch"});
    EXPECT_EQ(watch.code, kExitDeviceFailed);
    EXPECT_EQ(Lines(watch.out).size(), 10u);
    EXPECT_THAT(Lines(watch.err),
                ElementsAre("quorvexctl: the device did not answer 10 samples in a row; watch "
                            "ends"));

    const Result events = Run({"events", "--json"});
    EXPECT_EQ(events.code, kExitDeviceFailed);
    EXPECT_THAT(events.err, HasSubstr("the device stopped answering"));
    EXPECT_EQ(events.Document()["ok"], false);
}

// Windows ends the process as soon as the handler returns from a close, logoff or shutdown: the
// handler returns only once the command has put back what it changed. Ctrl+C returns at once.
TEST_F(QuorvexctlTest, TheConsoleHandlerHoldsACloseUntilTheChangeIsPutBack)
{
    for (DWORD type : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT})
    {
        SCOPED_TRACE(type);
        Interruption interruption;
        std::atomic<bool> returned{false};
        std::thread handler(
            [&]
            {
                interruption.OnControl(type);
                returned = true;
            });
        ::WaitForSingleObject(interruption.Stop(), INFINITE);
        EXPECT_FALSE(returned);
        interruption.Finished();
        handler.join();
        EXPECT_TRUE(returned);
    }
    Interruption interruption;
    EXPECT_EQ(interruption.OnControl(CTRL_C_EVENT), TRUE);
    EXPECT_EQ(::WaitForSingleObject(interruption.Stop(), 0), WAIT_OBJECT_0);
}

} // namespace
