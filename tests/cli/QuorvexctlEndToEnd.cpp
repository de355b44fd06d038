// Runs the built quorvexctl.exe with the device simulator as a script would: arguments in,
// standard output, standard error and the exit code out, each vehicle a flash file of its own.
// Real time; every wait is bounded.
#include "support/Child.h"
#include "support/Files.h"
#include "tests/support/StartCost.h"
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Json = nlohmann::json;

namespace
{
// The longest command here runs for 2 s.
const DWORD kRunTimeoutMs = StartBoundMs(30000);

class QuorvexctlEndToEnd : public ::testing::Test
{
protected:
    std::wstring Path(const wchar_t* name) const { return m_folder / name; }

    // Runs the program with the simulator's flash file and scenario; waits for its end.
    CommandOutput Run(const std::wstring& args, const std::wstring& flash,
                      const std::wstring& scenario = L"",
                      const std::wstring& program = OwnFolder() + QUORVEXCTL_FROM_TEST,
                      const std::wstring& input = L"")
    {
        CommandOutput output = RunCommand(
            program, {args, L"", Simulated(flash, scenario), false, input}, kRunTimeoutMs);
        if (!output.started)
        {
            ADD_FAILURE() << "cannot start " << Narrow(program);
            output.code = 9999;
        }
        else if (!output.ended)
            ADD_FAILURE() << Narrow(args) << " did not end within " << kRunTimeoutMs << " ms";
        return output;
    }

    static void Write(const std::wstring& path, const std::string& text)
    {
        std::ofstream(path.c_str()) << text;
    }

    // Each test's vehicles live in a folder of its own: the simulator keeps a device's working
    // settings beside its flash file.
    ScratchFolder m_folder{L"quorvexctl-e2e"};
};

// What the 32-bit build must show (the rest is the same code on both): the program loads the
// library and calls it right, outputs and arguments each in their place.
TEST_F(QuorvexctlEndToEnd, ReadsAndSetsThroughTheLibrary)
{
    const std::wstring flash = Path(L"vehicle.txt");
    const CommandOutput got = Run(L"get --json", flash);
    ASSERT_EQ(got.code, 0u) << got.err;
    const Json factory = Json::parse(got.out);
    // GetDelayTimeOption writes four outputs: off time 1, on time 0, off enable 1, on enable 0.
    EXPECT_EQ(factory["delay_off_time"]["code"], 1);
    EXPECT_EQ(factory["delay_on_time"]["code"], 0);
    EXPECT_EQ(factory["power_off_delay"]["code"], 1);
    EXPECT_EQ(factory["power_on_delay"]["code"], 0);
    EXPECT_EQ(factory["gpo3"]["text"], "Low");

    const std::wstring profile = Path(L"one setting.txt");
    Write(profile, "gpo3 = High\n");
    const std::wstring log = Path(L"calls.log");
    const CommandOutput applied = Run(L"apply \"" + profile + L"\"", flash, L"log=" + log);
    ASSERT_EQ(applied.code, 0u) << applied.err;
    const std::string calls = FileText(log);
    EXPECT_THAT(calls, HasSubstr(" GetGPOStatus() = 1 -> 0, 0, 0, 0\n"));
    EXPECT_THAT(calls, HasSubstr(" SetGPOControl(0, 0, 1, 0) = 1\n"));
    EXPECT_THAT(calls, HasSubstr(" GetGPOStatus() = 1 -> 0, 0, 1, 0\n"));
}

// The administrator's policy where Group Policy writes it, in the 64-bit view of the registry,
// written with Windows' own reg.exe as an administrator's script would. The 32-bit program on
// 64-bit Windows must find it there too.
class MachinePolicy
{
public:
    MachinePolicy() { Remove(); }
    ~MachinePolicy() { Remove(); }
    MachinePolicy(const MachinePolicy&) = delete;
    MachinePolicy& operator=(const MachinePolicy&) = delete;

    void ReadOnly(DWORD value)
    {
        Reg(L"add \"" + kKey + L"\" /v ReadOnly /t REG_DWORD /d " + std::to_wstring(value) +
            L" /f /reg:64");
    }
    void Set(const std::wstring& name, const std::wstring& type, const std::wstring& value)
    {
        Reg(L"add \"" + kKey + L"\\Settings\" /v " + name + L" /t " + type + L" /d \"" + value +
            L"\" /f /reg:64");
    }

private:
    void Remove() { Reg(L"delete \"" + kKey + L"\" /f /reg:64", false); }
    static void Reg(const std::wstring& args, bool bMustWork = true)
    {
        wchar_t system[MAX_PATH] = {};
        ::GetSystemDirectoryW(system, MAX_PATH);
        ChildOptions options;
        options.arguments = args;
        options.captureOutput = true;
        const CommandOutput output =
            RunCommand(std::wstring(system) + L"\\reg.exe", options, kRunTimeoutMs);
        if (bMustWork)
        {
            ASSERT_EQ(output.code, 0u) << Narrow(args) << ": " << output.err;
        }
    }

    const std::wstring kKey = L"HKLM\\SOFTWARE\\Policies\\Quorvex\\Quorvex Utility";
};

TEST_F(QuorvexctlEndToEnd, TheAdministratorsPolicyStopsAChangeBeforeItIsSent)
{
    MachinePolicy policy;
    policy.ReadOnly(1);
    const std::wstring flash = Path(L"vehicle.txt");
    const std::wstring log = Path(L"calls.log");
    const CommandOutput refused = Run(L"set gpo3=High", flash, L"log=" + log);
    EXPECT_EQ(refused.code, 7u) << refused.err;
    EXPECT_THAT(refused.err, HasSubstr("changes are turned off by the administrator"));
    EXPECT_THAT(FileText(log), Not(HasSubstr("Connect")));
}

// What a management agent runs on every vehicle: detection, remediation, detection again. Only
// the settings the policy sets are sent, and the technician's lock does not stop them.
TEST_F(QuorvexctlEndToEnd, TheAdministratorsSettingsAreDetectedAndApplied)
{
    MachinePolicy policy;
    policy.Set(L"gpo2", L"REG_SZ", L"High");
    policy.Set(L"delay_off_time", L"REG_DWORD", L"5");
    policy.ReadOnly(1);
    const std::wstring flash = Path(L"vehicle.txt");
    const std::wstring log = Path(L"calls.log");

    const CommandOutput differs = Run(L"check --policy", flash);
    EXPECT_EQ(differs.code, 6u) << differs.err;
    EXPECT_THAT(differs.out, HasSubstr("gpo2             device Low, policy High"));

    const std::wstring profile = Path(L"profile.txt");
    Write(profile, "gpo1 = High\n");
    EXPECT_EQ(Run(L"apply \"" + profile + L"\"", flash).code, 7u);
    const CommandOutput applied = Run(L"apply --policy --save", flash, L"log=" + log);
    ASSERT_EQ(applied.code, 0u) << applied.err;
    const std::string calls = FileText(log);
    EXPECT_THAT(calls, HasSubstr(" SetGPOControl(0, 1, 0, 0) = 1\n"));
    // Off time 5 and the rest as the device has them: off enable 1, on time 0, on enable 0.
    EXPECT_THAT(calls, HasSubstr(" SetDelayTimeOption(5, 1, 0, 0) = 1\n"));
    EXPECT_THAT(calls, HasSubstr(" SetFlashUpdate() = 1\n"));
    std::vector<std::string> sets;
    const std::regex set(" (Set[A-Za-z]+)\\(");
    for (auto it = std::sregex_iterator(calls.begin(), calls.end(), set);
         it != std::sregex_iterator(); ++it)
        sets.push_back((*it)[1]);
    EXPECT_EQ(sets,
              (std::vector<std::string>{"SetDelayTimeOption", "SetGPOControl", "SetFlashUpdate"}));

    const CommandOutput matches = Run(L"check --policy --json", flash);
    EXPECT_EQ(matches.code, 0u) << matches.err;
    EXPECT_EQ(Json::parse(matches.out)["matches"], true);
}

TEST_F(QuorvexctlEndToEnd, AProfileExportedFromOneVehicleMakesTheNextOneTheSame)
{
    // Vehicle A, set up by hand: its flash file, with a value other than the factory's in every
    // group, by code or by text as in a profile.
    const std::wstring flashA = Path(L"vehicle-a.txt");
    Write(flashA, "voltage_level=2\ndelay_off_time=5\ndelay_on_time=5 Mins\npower_off_delay=0\n"
                  "power_on_delay=Enable\nrtc_wakeup=1\nwakeup_hour=6\nwakeup_minute=30\n"
                  "wakeup_second=15\ngpo1=High\ngpo3=1\nwake_on_lan=1\nprogram_led=LED OFF\n"
                  "external_12v=0\nwwan=0\nwwan_wakeup=1\nwifi_cn7=0\nsim_card=SIM Card 2\n"
                  "bluetooth=0\ngps=0\n");
    const std::map<std::string, int> expected = {
        {"voltage_level", 2},  {"delay_off_time", 5}, {"delay_on_time", 3}, {"power_off_delay", 0},
        {"power_on_delay", 1}, {"rtc_wakeup", 1},     {"wakeup_hour", 6},   {"wakeup_minute", 30},
        {"wakeup_second", 15}, {"gpo1", 1},           {"gpo2", 0},          {"gpo3", 1},
        {"gpo4", 0},           {"wake_on_lan", 1},    {"program_led", 0},   {"external_12v", 0},
        {"wwan", 0},           {"wwan_wakeup", 1},    {"wifi_cn4", 1},      {"wifi_cn7", 0},
        {"sim_card", 1},       {"bluetooth", 0},      {"gps", 0},
    };

    const std::wstring profile = Path(L"fleet profile.txt");
    const CommandOutput exported = Run(L"export \"" + profile + L"\"", flashA);
    ASSERT_EQ(exported.code, 0u) << exported.err;
    EXPECT_THAT(FileText(profile), HasSubstr("\ndelay_off_time = 1 Hour\n"));

    // Vehicle B comes with factory settings (no flash file yet).
    const std::wstring flashB = Path(L"vehicle-b.txt");
    const std::wstring logB = Path(L"vehicle-b-calls.log");
    const CommandOutput applied =
        Run(L"apply \"" + profile + L"\" --save -q", flashB, L"log=" + logB);
    ASSERT_EQ(applied.code, 0u) << applied.err;
    EXPECT_THAT(applied.out, IsEmpty());
    EXPECT_THAT(applied.err, IsEmpty());
    const std::string calls = FileText(logB);
    EXPECT_THAT(calls, HasSubstr(" SetGPOControl(1, 0, 1, 0) = 1"));
    EXPECT_THAT(calls, HasSubstr(" SetFlashUpdate() = 1"));

    // Vehicle B switched off and on (the simulator keeps its working settings beside the flash
    // file while "powered") reads its flash: the profile was saved.
    ASSERT_TRUE(::DeleteFileW((flashB + L".working").c_str()));
    const CommandOutput got = Run(L"get --json", flashB);
    ASSERT_EQ(got.code, 0u) << got.err;
    const Json document = Json::parse(got.out);
    for (const auto& [name, code] : expected)
        EXPECT_EQ(document[name]["code"], code) << name;
    EXPECT_EQ(document["gps"]["text"], "Disable");
    EXPECT_EQ(document["delay_off_time"]["text"], "1 Hour");

    // The second time there is nothing to send.
    const std::wstring logAgain = Path(L"vehicle-b-again.log");
    const CommandOutput again =
        Run(L"apply \"" + profile + L"\" --json", flashB, L"log=" + logAgain);
    ASSERT_EQ(again.code, 0u) << again.err;
    const Json second = Json::parse(again.out);
    EXPECT_EQ(second["changed"], false);
    ASSERT_EQ(second["settings"].size(), 23u);
    for (const Json& setting : second["settings"])
        EXPECT_EQ(setting["status"], "unchanged") << setting["setting"];
    for (const std::string& line : Lines(FileText(logAgain)))
        EXPECT_THAT(line, Not(HasSubstr(" Set"))) << line;

    // The profile, as it stands, seeds a simulated vehicle C: the simulator's flash file speaks it.
    const std::wstring flashC = Path(L"vehicle-c.txt");
    ASSERT_TRUE(::CopyFileW(profile.c_str(), flashC.c_str(), FALSE));
    const CommandOutput checked = Run(L"check \"" + profile + L"\"", flashC);
    EXPECT_EQ(checked.code, 0u) << checked.out << checked.err;
}

TEST_F(QuorvexctlEndToEnd, EventsPrintsAScriptedAlarmAndEndsAfterItsTime)
{
    const CommandOutput events = Run(L"events --for 2", Path(L"flash.txt"), L"alarm=300:0x04");
    ASSERT_EQ(events.code, 0u) << events.err;
    const std::vector<std::string> lines = Lines(events.out);
    ASSERT_GE(lines.size(), 2u) << events.out;
    for (const std::string& line : lines)
    {
        // 2024/01/05 09:03:07:045 ==> Over temperature
        ASSERT_EQ(line.size(), 44u) << line;
        EXPECT_EQ(line.substr(23), " ==> Over temperature") << line;
    }
    // It ends after its 2 s, not long after: measured against a command that ends at once, since
    // the start of a process alone may take a minute.
    const CommandOutput info = Run(L"info", Path(L"flash.txt"), L"");
    EXPECT_GE(events.milliseconds, 2000u);
    EXPECT_LT(events.milliseconds, info.milliseconds + 18000u);

    const CommandOutput json = Run(L"events --for 1 --json", Path(L"flash.txt"), L"alarm=200:0x03");
    ASSERT_EQ(json.code, 0u) << json.err;
    const std::vector<std::string> alarms = Lines(json.out);
    ASSERT_GE(alarms.size(), 2u);
    EXPECT_EQ(Json::parse(alarms[0])["alarm"], "Over voltage");
    EXPECT_EQ(Json::parse(alarms[1])["alarm"], "Lower voltage");
}

TEST_F(QuorvexctlEndToEnd, WatchEndsByItselfAfterItsCount)
{
    const CommandOutput watch = Run(L"watch --count 3 --interval 100 --json", Path(L"flash.txt"),
                                    L"voltage=11800;ignition=off");
    ASSERT_EQ(watch.code, 0u) << watch.err;
    const std::vector<std::string> lines = Lines(watch.out);
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines)
    {
        const Json sample = Json::parse(line);
        EXPECT_EQ(sample["ignition"]["text"], "OFF");
        EXPECT_EQ(sample["input_voltage"]["text"], "11.8 V");
        EXPECT_EQ(sample["input_voltage"]["code"], 11800);
        EXPECT_TRUE(sample["gpi5"]["code"].is_number());
    }
    EXPECT_GE(watch.milliseconds, 200u);
}

// One vehicle's settings to the next without a file in between, and the agent's check before and
// after.
TEST_F(QuorvexctlEndToEnd, ExportThroughAPipeAndCheckBeforeAndAfter)
{
    const std::wstring flashA = Path(L"vehicle-a.txt");
    Write(flashA, "gpo2=1\nbluetooth=0\ndelay_on_time=4\n");
    const std::wstring piped = Path(L"piped.txt");
    const CommandOutput exported = Run(L"export -", flashA);
    ASSERT_EQ(exported.code, 0u) << exported.err;
    Write(piped, exported.out);

    const std::wstring flashB = Path(L"vehicle-b.txt");
    const CommandOutput before =
        Run(L"check -", flashB, L"", OwnFolder() + QUORVEXCTL_FROM_TEST, piped);
    EXPECT_EQ(before.code, 6u) << before.err;
    EXPECT_THAT(before.out, HasSubstr("bluetooth        device Enable, profile Disable\n"));
    EXPECT_THAT(before.out, HasSubstr("3 differ, 20 as in the profile.\n"));

    const CommandOutput applied =
        Run(L"apply - --json", flashB, L"", OwnFolder() + QUORVEXCTL_FROM_TEST, piped);
    ASSERT_EQ(applied.code, 0u) << applied.err;
    EXPECT_EQ(Json::parse(applied.out)["changed"], true);

    const CommandOutput after =
        Run(L"check - -q", flashB, L"", OwnFolder() + QUORVEXCTL_FROM_TEST, piped);
    EXPECT_EQ(after.code, 0u) << after.err;
    EXPECT_THAT(after.out, IsEmpty());
}

// One device per computer, as a controller keeps its working settings while it has power.
TEST_F(QuorvexctlEndToEnd, TheNextCommandFindsWhatTheLastOneSet)
{
    const std::wstring flash = Path(L"vehicle.txt");
    ASSERT_EQ(Run(L"set bluetooth=Disable", flash).code, 0u);
    const CommandOutput got = Run(L"get bluetooth", flash);
    EXPECT_EQ(got.out, "bluetooth        Disable  (0)\n");
}

// A process killed at any point of a change (an agent's time-out, a vehicle losing power): the
// simulator ends the process after its N-th call, for every N from the first Set to the last
// read-back (of the change, or of its put-back when a group is refused), and the next command
// finds the device exactly as before and says what it put back.
class KilledChange : public QuorvexctlEndToEnd, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(KilledChange, IsPutBackByTheNextCommandAtAnyPoint)
{
    const std::string refused = GetParam();
    // The simulator's scenario: what it refuses, and more.
    const auto scenario = [&](const std::wstring& more)
    { return refused.empty() ? more : std::wstring(refused.begin(), refused.end()) + L";" + more; };
    const std::wstring profile = Path(L"three groups.txt");
    Write(profile, "gps = Disable\nwakeup_minute = 30\ngpo1 = High\n");
    const std::wstring apply = L"apply \"" + profile + L"\"";
    // Which calls are the Sets and read-backs: a whole run on a vehicle of its own.
    const std::wstring log = Path(L"calls.log");
    const CommandOutput whole = Run(apply, Path(L"counted.txt"), scenario(L"log=" + log));
    ASSERT_EQ(whole.code, refused.empty() ? 0u : 1u) << whole.err;
    const std::vector<std::string> calls = Lines(FileText(log));
    size_t first = 0;
    while (first < calls.size() && calls[first].find(" Set") == std::string::npos)
        ++first;
    ASSERT_LT(first + 2, calls.size());
    ASSERT_THAT(calls.back(), HasSubstr(" Disconnect()"));
    const size_t last = calls.size() - 1; // the call before Disconnect, counted from 1

    for (size_t n = first + 1; n <= last; ++n)
    {
        SCOPED_TRACE("killed after call " + std::to_string(n) + ": " + calls[n - 1]);
        const std::wstring flash = Path((L"vehicle " + std::to_wstring(n) + L".txt").c_str());
        const CommandOutput killed =
            Run(apply, flash, scenario(L"die_after=" + std::to_wstring(n)));
        EXPECT_EQ(killed.code, 99u) << killed.err; // the simulator's own exit code
        const CommandOutput next = Run(L"get wakeup_minute gpo1 gps --json", flash);
        EXPECT_EQ(next.code, 0u) << next.err;
        const Json document = Json::parse(next.out);
        EXPECT_EQ(document["wakeup_minute"]["code"], 0);
        EXPECT_EQ(document["gpo1"]["code"], 0);
        EXPECT_EQ(document["gps"]["code"], 1);
        ASSERT_TRUE(document.contains("recovered")) << next.out;
        EXPECT_THAT(next.err, HasSubstr("a change by quorvexctl apply was cut off"));
        // Put back once: the command after that finds nothing to do.
        EXPECT_EQ(Json::parse(Run(L"get gps --json", flash).out).contains("recovered"), false);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, KilledChange, ::testing::Values("", "fail=SetGPSControl"),
                         [](const auto& info)
                         { return *info.param ? "WhileItIsPutBack" : "WhileItIsSent"; });

TEST_F(QuorvexctlEndToEnd, WithoutTheLibraryItSaysSoAndEndsWithFour)
{
    const std::wstring alone = Path(L"quorvexctl.exe");
    ASSERT_TRUE(::CopyFileW((OwnFolder() + QUORVEXCTL_FROM_TEST).c_str(), alone.c_str(), FALSE));
    const CommandOutput output = Run(L"info", Path(L"flash.txt"), L"", alone);
    EXPECT_EQ(output.code, 4u);
    EXPECT_THAT(output.out, IsEmpty());
    EXPECT_THAT(output.err, HasSubstr("quorvexctl: Quorvex.dll was not found"));
}
} // namespace
