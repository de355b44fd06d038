// The fake device as quorvexctl's commands meet it: made to keep what it is set to, as the device
// does, with ways to refuse or ignore a Set, standard input, the waits of watch and events, and
// the interruption the console handler gives.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include <nlohmann/json.hpp>

#include "cli/Interruption.h"
#include "cli/Quorvexctl.h"
#include "device/Settings.h"
#include "support/FakeDevice.h"
#include "support/Files.h"
#include "tests/support/TestSeams.h"

using Json = nlohmann::ordered_json; // as the commands build their documents

// Which Get reports what a Set wrote, and where each value of the Set goes among its outputs.
struct Mirror
{
    const char* set;
    const char* get;
    std::vector<int> order; // output i of the Get is input order[i] of the Set
};
inline const Mirror kMirrors[] = {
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

inline const std::set<std::string> kSetNames = []
{
    std::set<std::string> names{"SetRTCTimer", "SetLoadDefault", "SetFlashUpdate"};
    for (const Mirror& mirror : kMirrors)
        names.insert(mirror.set);
    return names;
}();

// Each setting's status in a document's list of settings ("settings", "recovered"), by name.
inline std::map<std::string, std::string> Statuses(const Json& document, const char* list)
{
    std::map<std::string, std::string> statuses;
    for (const Json& setting : document.value(list, Json::array()))
        statuses[setting["setting"]] = setting["status"];
    return statuses;
}

// A table case's test name: the letters and digits of its description.
template <class Case> std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

// Standard output on a full disk, or a pipe whose reader has gone: every write fails.
class RefusingBuffer : public std::streambuf
{
protected:
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// The fake device, made to keep what it is set to, as the device does.
class QuorvexctlTest : public ::testing::Test
{
public:
    QuorvexctlTest()
    {
        SetPcClock(&clock);
        PlausibleDevice();
        fake.onCall = [this](const std::string& name)
        {
            for (const Mirror& mirror : kMirrors)
                if (name == mirror.set && !refused.count(name) && !ignored.count(name) &&
                    (!keptOnly.count(name) || fake.CountOf(name) <= keptOnly[name]))
                {
                    const std::vector<int> inputs = fake.Calls().back().inputs;
                    std::vector<int> outputs;
                    for (int index : mirror.order)
                        outputs.push_back(inputs[static_cast<size_t>(index)]);
                    fake.Answer(mirror.get, 1, outputs);
                }
        };
    }
    ~QuorvexctlTest() override { SetPcClock(nullptr); }

    // Settings of a plausible device: every group readable.
    void PlausibleDevice()
    {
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
    }

    // The device answers the operation with a failure.
    void Refuse(const std::string& name)
    {
        refused.insert(name);
        fake.Answer(name, 0);
    }
    // The device answers success but keeps its value.
    void Ignore(const std::string& name) { ignored.insert(name); }
    // The device keeps only the first `times` values of the operation, then answers success and
    // ignores the rest.
    void KeepOnly(const std::string& name, int times) { keptOnly[name] = times; }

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
        std::istringstream in(input);
        RefusingBuffer refusing;
        std::ostream refusingOut(&refusing);
        Console console{outputRefused ? refusingOut : out,
                        err,
                        in,
                        [this]
                        {
                            return loads ? std::wstring()
                                         : L"Quorvex.dll was not found. It must be in the "
                                           L"program's folder or in the Windows system folder.";
                        },
                        [this](DWORD nMilliseconds)
                        {
                            waits.push_back(nMilliseconds);
                            return whileWaiting ? whileWaiting() : false;
                        },
                        stop.Stop()};
        const int code = RunQuorvexctl(args, console);
        return {code, out.str(), err.str()};
    }

    std::vector<DeviceCall> SetCalls() const { return fake.CallsOf(kSetNames); }

    // A file of the test's own folder, as a command line names it (UTF-8); gone with the test.
    std::string TempFile(const char* name) const { return Utf8(m_scratch / Wide(name)); }
    // A UTF-8 path as the file system takes it.
    static std::filesystem::path Native(const std::string& utf8)
    {
        return std::filesystem::path(Wide(utf8));
    }

    // Gone, or left to the folder's removal when something still has it open.
    static void Remove(const std::string& path)
    {
        std::error_code ignored;
        std::filesystem::remove(Native(path), ignored);
    }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(Native(path)) << text;
    }
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream(Native(path), std::ios::binary) << bytes;
    }

    FakeDevice fake;
    FixedClock clock; // 2024/01/05 09:03:07.045
    RecordedEvents events;
    std::set<std::string> refused;
    std::set<std::string> ignored;
    std::map<std::string, int> keptOnly;
    bool loads = true;
    std::string input; // standard input
    std::vector<DWORD> waits;
    std::function<bool()> whileWaiting;
    bool outputRefused = false; // standard output refuses every write
    ScratchFolder m_scratch{L"quorvexctl-test"};
    Interruption stop; // Ctrl+C and the rest, as the console handler gets them
};
