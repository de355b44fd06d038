// The simulator as the program meets it: Quorvex.dll loaded from the exe's folder, reached only
// through its exports.
#include "device/QuorvexOperations.h"
#include "support/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The binary interface; declared only to name the types of the resolved exports.
namespace quorvex_abi
{
using AlarmCallback = void (*)(int alarmBits);
using SystemAlarmCallBackProc = AlarmCallback;
// Each entry of QUORVEX_OPERATIONS is expanded into a plain declaration, so decltype and template
// deduction below can take each export's exact signature from the one list.
#define QUORVEX_DECLARE(result, name, parameters, arguments) result name parameters;
QUORVEX_OPERATIONS(QUORVEX_DECLARE)
#undef QUORVEX_DECLARE
} // namespace quorvex_abi

namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// One typed pointer per listed operation, null until load resolves it; unload assigns a fresh Api
// so nothing can call into a library that has been freed.
struct Api
{
#define QUORVEX_MEMBER(result, name, parameters, arguments)                                        \
    decltype(&quorvex_abi::name) name = nullptr;
    QUORVEX_OPERATIONS(QUORVEX_MEMBER)
#undef QUORVEX_MEMBER
};

// Every argument is a 32-bit value or pointer on x86: 4 bytes each.
template <class Result, class... Parameters> int ArgumentBytes(Result (*)(Parameters...))
{
    // The byte count is four times the parameter count; GetDelayTimeOption, called with four int
    // pointers, gives 16, the number that follows '@' in its decorated export name.
    return 4 * static_cast<int>(sizeof...(Parameters));
}

// Names come back in the order of the list; tests that compare them with a sorted export table
// sort both sides first.
std::vector<std::string> operationNames()
{
    return {
#define QUORVEX_NAME(result, name, parameters, arguments) #name,
        QUORVEX_OPERATIONS(QUORVEX_NAME)
#undef QUORVEX_NAME
    };
}

// Sentinel written into output arguments before a call; finding it there afterwards shows the call
// wrote nothing.
constexpr int untouched = -77;

// Settings keyed by their names in the flash file.
using Settings = std::map<std::string, int>;

// The values expected with no flash file, after SetLoadDefault, and for every key a bad flash file
// cannot set; the keys are the names used in lines such as "gps=0".
const Settings factory = {
    {"voltage_level", 0},
    {"delay_off_time", 1},
    {"delay_on_time", 0},
    {"power_off_delay", 1},
    {"power_on_delay", 0},
    {"rtc_wakeup", 0},
    {"wakeup_hour", 0},
    {"wakeup_minute", 0},
    {"wakeup_second", 0},
    {"gpo1", 0},
    {"gpo2", 0},
    {"gpo3", 0},
    {"gpo4", 0},
    {"wake_on_lan", 0},
    {"program_led", 1},
    {"external_12v", 1},
    {"wwan", 1},
    {"wwan_wakeup", 0},
    {"wifi_cn4", 1},
    {"wifi_cn7", 1},
    {"wifi_third", 1},
    {"wifi_fourth", 1},
    {"sim_card", 0},
    {"bluetooth", 1},
    {"gps", 1},
};

// Takes the settings by value, so the shared factory map stays unchanged; with(factory, {{"gps",
// 0}}) is every factory value except gps, which is 0.
Settings with(Settings settings, const Settings& changes)
{
    for (const auto& [key, value] : changes)
        settings[key] = value;
    return settings;
}

// Reads every setting; a failed read shows as `untouched`.
Settings readSettings(const Api& api)
{
    // Four slots are enough because no Get used here writes more than four values.
    int v[4] = {untouched, untouched, untouched, untouched};
    // Refilling the slots between calls keeps a value left by one Get from being recorded for a
    // later Get that fails.
    auto reset = [&] { std::fill(std::begin(v), std::end(v), untouched); };
    Settings s;
    api.GetStartupShutdownOption(&v[0]);
    s["voltage_level"] = v[0];
    reset();
    // Get order is off time, on time, off enable, on enable, which differs from the Set order; so
    // delay_on_time is taken from v[1] and power_off_delay from v[2].
    api.GetDelayTimeOption(&v[0], &v[1], &v[2], &v[3]);
    s["delay_off_time"] = v[0];
    s["delay_on_time"] = v[1];
    s["power_off_delay"] = v[2];
    s["power_on_delay"] = v[3];
    reset();
    api.GetRTCStatus(&v[0]);
    s["rtc_wakeup"] = v[0];
    reset();
    api.GetAlarmTimer(&v[0], &v[1], &v[2]);
    s["wakeup_hour"] = v[0];
    s["wakeup_minute"] = v[1];
    s["wakeup_second"] = v[2];
    reset();
    api.GetGPOStatus(&v[0], &v[1], &v[2], &v[3]);
    s["gpo1"] = v[0];
    s["gpo2"] = v[1];
    s["gpo3"] = v[2];
    s["gpo4"] = v[3];
    reset();
    api.GetWakeOnLanStatus(&v[0]);
    s["wake_on_lan"] = v[0];
    reset();
    api.GetProgramLEDStatus(&v[0]);
    s["program_led"] = v[0];
    reset();
    api.GetExternal12VStatus(&v[0]);
    s["external_12v"] = v[0];
    reset();
    api.GetWWANStatus(&v[0], &v[1]);
    s["wwan"] = v[0];
    s["wwan_wakeup"] = v[1];
    reset();
    api.GetWiFiStatus(&v[0], &v[1], &v[2], &v[3]);
    s["wifi_cn4"] = v[0];
    s["wifi_cn7"] = v[1];
    s["wifi_third"] = v[2];
    s["wifi_fourth"] = v[3];
    reset();
    api.GetSIMCardStatus(&v[0]);
    s["sim_card"] = v[0];
    reset();
    api.GetBTStatus(&v[0]);
    s["bluetooth"] = v[0];
    reset();
    api.GetGPSStatus(&v[0]);
    s["gps"] = v[0];
    return s;
}

// CREATE_ALWAYS truncates any existing file; the ASSERT returns only from this helper, so the
// calling test carries on after a failed open.
void writeFile(const std::wstring& path, const std::string& text)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Returns bare file names, not paths, skipping every directory entry, and an empty list when the
// folder cannot be searched.
std::vector<std::wstring> filesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// What the alarm callback saw; a plain function pointer can reach nothing else.
struct AlarmProbe
{
    // Atomic because the alarm thread writes these fields while the test thread reads them.
    std::atomic<int> calls{0};
    std::atomic<int> lastBits{0};
    // Auto-reset: each wait that succeeds consumes one signal, so every alarmArrives call needs
    // its own callback.
    HANDLE called = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Manual-reset and created signalled, so by default onAlarm returns at once.
    HANDLE release = CreateEventW(nullptr, TRUE, TRUE, nullptr); // reset: the callback blocks

    // Clears the counts, drops a pending arrival signal and reopens release, so nothing left by an
    // earlier test or case leaks into the next.
    void reset()
    {
        calls = 0;
        lastBits = 0;
        ResetEvent(called);
        SetEvent(release);
    }
} probe;

void onAlarm(int bits)
{
    // The bits and the count are stored before the event is set, so a waiter woken by it reads
    // this callback's values.
    probe.lastBits = bits;
    ++probe.calls;
    SetEvent(probe.called);
    // While release is reset, the alarm thread blocks here; the 5000 ms limit lets it go on even
    // if a test never sets release again.
    WaitForSingleObject(probe.release, 5000);
}

bool alarmArrives(DWORD withinMs = 2000)
{
    // Returns false after the timeout, 2000 ms by default, so a missing alarm fails the test
    // instead of hanging it.
    return WaitForSingleObject(probe.called, withinMs) == WAIT_OBJECT_0;
}

class Simulator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulator reads its scenario and files when it starts, so a library still loaded
        // from an earlier test would make this test's settings meaningless.
        ASSERT_EQ(GetModuleHandleW(L"Quorvex.dll"), nullptr) << "an earlier test left it loaded";
        scratch_.emplace(L"quorvex-sim");
        // Path() ends in a backslash; dropping it lets paths be built as folder_ + L"\\name".
        folder_ = scratch_->Path().substr(0, scratch_->Path().size() - 1);
        flashFile_ = folder_ + L"\\flash.txt";
        // Directs the simulator to a flash file inside the scratch folder, which does not exist
        // until a test writes it.
        SetEnvironmentVariableW(L"QUORVEX_SIM_FLASH", flashFile_.c_str());
        SetEnvironmentVariableW(L"QUORVEX_SIM_SCENARIO", nullptr);
        probe.reset();
    }

    void TearDown() override
    {
        // Setting release first lets a callback blocked in onAlarm return, so the alarm thread can
        // end and the library can unload within unload's wait.
        SetEvent(probe.release);
        unload();
        SetEnvironmentVariableW(L"QUORVEX_SIM_FLASH", nullptr);
        SetEnvironmentVariableW(L"QUORVEX_SIM_SCENARIO", nullptr);
        scratch_.reset();
    }

    // The scenario is read when the library starts, so it is set before loading.
    bool load(const std::wstring& scenario = L"")
    {
        // A null value removes the variable, so an empty scenario means no scenario at all rather
        // than an empty one.
        SetEnvironmentVariableW(L"QUORVEX_SIM_SCENARIO",
                                scenario.empty() ? nullptr : scenario.c_str());
        // Loaded by full path from the test executable's own folder, as the program loads it.
        module_ = LoadLibraryW((OwnFolder() + L"Quorvex.dll").c_str());
        if (!module_)
        {
            ADD_FAILURE() << "Quorvex.dll not loaded, error " << GetLastError();
            return false;
        }
        bool complete = true;
// Each export is looked up by its plain name; a missing one is reported and the rest are still
// resolved, so a single run lists every missing export.
#define QUORVEX_RESOLVE(result, name, parameters, arguments)                                       \
    api.name = reinterpret_cast<decltype(api.name)>(                                               \
        reinterpret_cast<void (*)()>(GetProcAddress(module_, #name)));                             \
    if (!api.name)                                                                                 \
    {                                                                                              \
        ADD_FAILURE() << "missing export " #name;                                                  \
        complete = false;                                                                          \
    }
        QUORVEX_OPERATIONS(QUORVEX_RESOLVE)
#undef QUORVEX_RESOLVE
        return complete;
    }

    // Waits for the library to leave the process, so the next load starts afresh.
    void unload()
    {
        // Does nothing when no library is held, so TearDown is harmless after a test that has
        // already unloaded.
        if (!module_)
            return;
        // Disconnect comes before FreeLibrary; while the alarm thread runs it keeps the library
        // loaded, as the last test shows.
        api.Disconnect();
        FreeLibrary(module_);
        module_ = nullptr;
        api = Api{};
        // Polls up to 400 times at 5 ms, about two seconds, for the module to leave the process,
        // since the alarm thread may release it after FreeLibrary has returned.
        for (int i = 0; i < 400 && GetModuleHandleW(L"Quorvex.dll"); ++i)
            Sleep(5);
        EXPECT_EQ(GetModuleHandleW(L"Quorvex.dll"), nullptr) << "library still loaded";
    }

    bool reload(const std::wstring& scenario = L"")
    {
        unload();
        return load(scenario);
    }

    // The device switched off and on: it forgets its working settings and starts from flash.
    void switchOffAndOn()
    {
        // The simulator keeps its working settings in the flash file's name plus ".working";
        // deleting that file is what stands for a power cycle, after which settings come from
        // flash.
        DeleteFileW((flashFile_ + L".working").c_str());
    }

    // A failed Connect is recorded with EXPECT and still returns true, so the calling test goes on
    // to its own checks.
    bool loadConnected(const std::wstring& scenario = L"")
    {
        if (!load(scenario))
            return false;
        EXPECT_EQ(api.Connect(), 1);
        return true;
    }

    // Runs `action` with the process's standard error going to a file, and returns what came.
    std::string stderrOf(const std::function<void()>& action)
    {
        // The handle shares reading so that FileText can read the file later; CREATE_ALWAYS
        // empties output from any earlier call.
        const std::wstring path = folder_ + L"\\stderr.txt";
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const HANDLE previous = GetStdHandle(STD_ERROR_HANDLE);
        // Swaps the process's standard error handle, so what the library writes to that handle
        // while action runs lands in the file.
        SetStdHandle(STD_ERROR_HANDLE, file);
        // An ASSERT inside action returns only from the lambda, so the old handle is still put
        // back below.
        action();
        SetStdHandle(STD_ERROR_HANDLE, previous);
        // Closed before reading, so everything written to the handle is in the file.
        CloseHandle(file);
        return FileText(path);
    }

    // Function pointers for the currently loaded library; all null while none is loaded.
    Api api;
    HMODULE module_ = nullptr;
    // Optional so SetUp can create the folder and TearDown can delete it at chosen points.
    std::optional<ScratchFolder> scratch_;
    std::wstring folder_; // without its final backslash
    std::wstring flashFile_;
};

TEST_F(Simulator, ExportsExactlyTheFortyTwoOperations)
{
    // Walks the loaded image's export directory: the DOS header's e_lfanew locates the NT headers,
    // the export data directory locates the export table, and AddressOfNames is an array of
    // offsets, each pointing at one name.
    ASSERT_TRUE(load());
    const auto* base = reinterpret_cast<const BYTE*>(module_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> exported;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        exported.emplace_back(reinterpret_cast<const char*>(base + names[i]));

    std::vector<std::string> expected = operationNames();
    // Both lists are sorted before comparing, since export names are compared as sets regardless
    // of the operation list's order.
    std::sort(expected.begin(), expected.end());
    std::sort(exported.begin(), exported.end());
    // Checks the count of listed operations itself, so an entry added to or removed from the list
    // fails here as well.
    EXPECT_EQ(expected.size(), 42u);
    EXPECT_THAT(exported, ElementsAreArray(expected));
}

// The two export lists the simulator is linked with name each operation once, in the list's order;
// the decorated one with the bytes its arguments take on an x86 stack.
TEST(SimulatorExports, TheDefinitionFilesFollowTheListOfOperations)
{
    // Reads a module-definition file: trailing spaces and carriage returns are trimmed, blank
    // lines and ';' comments skipped, and every line after EXPORTS is collected with its leading
    // spaces removed.
    const auto exports = [](const std::wstring& file)
    {
        std::vector<std::string> names;
        std::istringstream text(FileText(OwnFolder() + QUORVEX_SIMULATOR_SOURCE_FROM_TEST + file));
        bool inExports = false;
        for (std::string line; std::getline(text, line);)
        {
            line.erase(line.find_last_not_of(" \r") + 1);
            if (line.empty() || line[0] == ';')
                continue;
            if (inExports)
                names.push_back(line.substr(line.find_first_not_of(' ')));
            // Set only after the current line has been checked, so the EXPORTS line itself is not
            // collected.
            inExports = inExports || line == "EXPORTS";
        }
        return names;
    };
    std::vector<std::string> plain;
    std::vector<std::string> decorated;
// For an operation taking one int pointer, such as GetGPSStatus, the decorated entry reads
// "_GetGPSStatus@4 = GetGPSStatus@4".
#define QUORVEX_EXPORT(result, name, parameters, arguments)                                        \
    plain.push_back(#name);                                                                        \
    decorated.push_back("_" #name "@" + std::to_string(ArgumentBytes(&quorvex_abi::name)) +        \
                        " = " #name "@" + std::to_string(ArgumentBytes(&quorvex_abi::name)));
    // Expected lines follow the list's order, so the files must list operations in that same
    // order.
    QUORVEX_OPERATIONS(QUORVEX_EXPORT)
#undef QUORVEX_EXPORT
    EXPECT_THAT(exports(L"Quorvex.def"), ElementsAreArray(plain));
    EXPECT_THAT(exports(L"QuorvexDecorated.def"), ElementsAreArray(decorated));
}

// Every listed call must return 0 and leave its outputs alone before Connect and after Disconnect;
// only the version queries and callback registration answer at all times.
TEST_F(Simulator, OnlyVersionsAndRegistrationAnswerWhileDisconnected)
{
    using Call = std::function<int(const Api&, int*)>;
    // Sets carry factory values, so they succeed once connected and change nothing.
    const std::vector<std::pair<const char*, Call>> gated = {
        {"GetHWVersion", [](const Api& a, int* o) { return a.GetHWVersion(o); }},
        {"GetDTPVersion", [](const Api& a, int* o) { return a.GetDTPVersion(o); }},
        {"GetBLVersion", [](const Api& a, int* o) { return a.GetBLVersion(o); }},
        {"SetLoadDefault", [](const Api& a, int*) { return a.SetLoadDefault(); }},
        {"SetFlashUpdate", [](const Api& a, int*) { return a.SetFlashUpdate(); }},
        {"GetMCUVersion", [](const Api& a, int* o) { return a.GetMCUVersion(o); }},
        {"GetIgnitionStatus", [](const Api& a, int* o) { return a.GetIgnitionStatus(o); }},
        {"GetSupplyVoltage", [](const Api& a, int* o) { return a.GetSupplyVoltage(o); }},
        {"GetPowerType", [](const Api& a, int* o) { return a.GetPowerType(o); }},
        {"GetStartupShutdownOption",
         [](const Api& a, int* o) { return a.GetStartupShutdownOption(o); }},
        {"SetStartupShutdownOption",
         [](const Api& a, int*) { return a.SetStartupShutdownOption(0); }},
        {"GetDelayTimeOption",
         [](const Api& a, int* o) { return a.GetDelayTimeOption(o, o + 1, o + 2, o + 3); }},
        {"SetDelayTimeOption", [](const Api& a, int*) { return a.SetDelayTimeOption(1, 1, 0, 0); }},
        {"GetRTCStatus", [](const Api& a, int* o) { return a.GetRTCStatus(o); }},
        {"SetRTCControl", [](const Api& a, int*) { return a.SetRTCControl(0); }},
        {"SetRTCTimer", [](const Api& a, int*) { return a.SetRTCTimer(12, 30, 0); }},
        {"GetAlarmTimer", [](const Api& a, int* o) { return a.GetAlarmTimer(o, o + 1, o + 2); }},
        {"SetAlarmTimer", [](const Api& a, int*) { return a.SetAlarmTimer(0, 0, 0); }},
        {"GetGPOStatus",
         [](const Api& a, int* o) { return a.GetGPOStatus(o, o + 1, o + 2, o + 3); }},
        {"SetGPOControl", [](const Api& a, int*) { return a.SetGPOControl(0, 0, 0, 0); }},
        {"GetGPIStatus",
         [](const Api& a, int* o) { return a.GetGPIStatus(o, o + 1, o + 2, o + 3, o + 4); }},
        {"GetWakeOnLanStatus", [](const Api& a, int* o) { return a.GetWakeOnLanStatus(o); }},
        {"SetWakeOnLanControl", [](const Api& a, int*) { return a.SetWakeOnLanControl(0); }},
        {"GetProgramLEDStatus", [](const Api& a, int* o) { return a.GetProgramLEDStatus(o); }},
        {"SetProgramLEDControl", [](const Api& a, int*) { return a.SetProgramLEDControl(1); }},
        {"GetExternal12VStatus", [](const Api& a, int* o) { return a.GetExternal12VStatus(o); }},
        {"SetExternal12VControl", [](const Api& a, int*) { return a.SetExternal12VControl(1); }},
        {"GetWWANStatus", [](const Api& a, int* o) { return a.GetWWANStatus(o, o + 1); }},
        {"SetWWANControl", [](const Api& a, int*) { return a.SetWWANControl(1, 0); }},
        {"GetWiFiStatus",
         [](const Api& a, int* o) { return a.GetWiFiStatus(o, o + 1, o + 2, o + 3); }},
        {"SetWiFiControl", [](const Api& a, int*) { return a.SetWiFiControl(1, 1, 1, 1); }},
        {"GetSIMCardStatus", [](const Api& a, int* o) { return a.GetSIMCardStatus(o); }},
        {"SetSIMCardSelect", [](const Api& a, int*) { return a.SetSIMCardSelect(0); }},
        {"GetBTStatus", [](const Api& a, int* o) { return a.GetBTStatus(o); }},
        {"SetBTControl", [](const Api& a, int*) { return a.SetBTControl(1); }},
        {"GetGPSStatus", [](const Api& a, int* o) { return a.GetGPSStatus(o); }},
        {"SetGPSControl", [](const Api& a, int*) { return a.SetGPSControl(1); }},
        {"Disconnect", [](const Api& a, int*) { return a.Disconnect(); }},
    };
    // Five slots because GetGPIStatus writes five values; the others write fewer and leave the
    // rest untouched as well.
    auto expectAllRefused = [&](const char* when)
    {
        for (const auto& [name, call] : gated)
        {
            int out[5] = {untouched, untouched, untouched, untouched, untouched};
            EXPECT_EQ(call(api, out), 0) << name << " " << when;
            EXPECT_THAT(out, ::testing::Each(untouched)) << name << " " << when;
        }
    };
    ASSERT_TRUE(load());

    expectAllRefused("before Connect");
    // The BIOS version, the DLL version and callback registration all answer before Connect.
    char bios[32] = {};
    EXPECT_TRUE(api.Get_BIOS_Version(bios, sizeof bios));
    EXPECT_STREQ(bios, "SIMULATOR");
    int major = untouched, minor = untouched;
    EXPECT_EQ(api.Get_DLL_Version(&major, &minor), 1);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(api.RegisterSystemAlarmCallBackFunction(onAlarm), 1);

    ASSERT_EQ(api.Connect(), 1);
    // Disconnect is skipped while connected because it would end the connection that the later
    // checks depend on.
    for (const auto& [name, call] : gated)
    {
        int out[5] = {};
        if (std::string(name) != "Disconnect")
        {
            EXPECT_EQ(call(api, out), 1) << name << " while connected";
        }
    }
    // Matching factory shows that the Sets, which all carry factory values, changed nothing.
    EXPECT_EQ(readSettings(api), factory);
    EXPECT_EQ(api.Disconnect(), 1);

    // This pass also calls Disconnect a second time, which must then be refused.
    expectAllRefused("after Disconnect");
}

TEST_F(Simulator, WithoutFlashStartsFromFactoryValuesAndReportsItsFixedValues)
{
    ASSERT_TRUE(loadConnected());
    EXPECT_EQ(readSettings(api), factory);

    int value = untouched;
    // Expected fixed values of the connected simulator; std::function wraps the raw export
    // pointers so the list can pair them with numbers.
    const std::vector<std::pair<std::function<int(int*)>, int>> fixed = {
        {api.GetHWVersion, 1},   {api.GetDTPVersion, 5}, {api.GetBLVersion, 2},
        {api.GetMCUVersion, 17}, {api.GetPowerType, 3},  {api.GetIgnitionStatus, 1},
    };
    for (const auto& [get, expected] : fixed)
    {
        EXPECT_EQ(get(&value), 1);
        EXPECT_EQ(value, expected);
    }
    // Supply voltage and GPI readings may differ from call to call, so five samples are checked
    // against a range, 12000 to 13200 mV, and against 0 or 1.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(api.GetSupplyVoltage(&value), 1);
        EXPECT_THAT(value, ::testing::AllOf(::testing::Ge(12000), ::testing::Le(13200)));
        int gpi[5] = {untouched, untouched, untouched, untouched, untouched};
        EXPECT_EQ(api.GetGPIStatus(&gpi[0], &gpi[1], &gpi[2], &gpi[3], &gpi[4]), 1);
        EXPECT_THAT(gpi, ::testing::Each(::testing::AnyOf(0, 1)));
    }
}

TEST_F(Simulator, EverySetIsReadBackByItsGet)
{
    ASSERT_TRUE(loadConnected());
    EXPECT_EQ(api.SetStartupShutdownOption(3), 1);
    // Set order: off time, off enable, on time, on enable.
    EXPECT_EQ(api.SetDelayTimeOption(6, 0, 2, 1), 1);
    EXPECT_EQ(api.SetRTCControl(1), 1);
    EXPECT_EQ(api.SetAlarmTimer(23, 59, 58), 1);
    EXPECT_EQ(api.SetGPOControl(1, 0, 1, 1), 1);
    EXPECT_EQ(api.SetWakeOnLanControl(1), 1);
    EXPECT_EQ(api.SetProgramLEDControl(0), 1);
    EXPECT_EQ(api.SetExternal12VControl(0), 1);
    EXPECT_EQ(api.SetWWANControl(0, 1), 1);
    EXPECT_EQ(api.SetWiFiControl(0, 1, 0, 1), 1);
    EXPECT_EQ(api.SetSIMCardSelect(1), 1);
    EXPECT_EQ(api.SetBTControl(0), 1);
    EXPECT_EQ(api.SetGPSControl(0), 1);

    // Named to follow the Get's output order, which differs from the order of the Set above.
    int offTime = untouched, onTime = untouched, offEnable = untouched, onEnable = untouched;
    EXPECT_EQ(api.GetDelayTimeOption(&offTime, &onTime, &offEnable, &onEnable), 1);
    EXPECT_EQ(offTime, 6);
    EXPECT_EQ(onTime, 2);
    EXPECT_EQ(offEnable, 0);
    EXPECT_EQ(onEnable, 1);
    EXPECT_EQ(readSettings(api), with(factory, {{"voltage_level", 3},
                                                {"delay_off_time", 6},
                                                {"power_off_delay", 0},
                                                {"delay_on_time", 2},
                                                {"power_on_delay", 1},
                                                {"rtc_wakeup", 1},
                                                {"wakeup_hour", 23},
                                                {"wakeup_minute", 59},
                                                {"wakeup_second", 58},
                                                {"gpo1", 1},
                                                {"gpo2", 0},
                                                {"gpo3", 1},
                                                {"gpo4", 1},
                                                {"wake_on_lan", 1},
                                                {"program_led", 0},
                                                {"external_12v", 0},
                                                {"wwan", 0},
                                                {"wwan_wakeup", 1},
                                                {"wifi_cn4", 0},
                                                {"wifi_cn7", 1},
                                                {"wifi_third", 0},
                                                {"wifi_fourth", 1},
                                                {"sim_card", 1},
                                                {"bluetooth", 0},
                                                {"gps", 0}}));
}

// Each refused Set must return 0 and change nothing, including the valid arguments passed beside
// the bad one.
TEST_F(Simulator, OutOfRangeSetIsRefusedWhole)
{
    // Each bad value sits beside values that differ from the current ones, so a partial write
    // would show.
    const std::vector<std::pair<const char*, std::function<int(const Api&)>>> refused = {
        {"option 4", [](const Api& a) { return a.SetStartupShutdownOption(4); }},
        {"option -1", [](const Api& a) { return a.SetStartupShutdownOption(-1); }},
        {"off time 8", [](const Api& a) { return a.SetDelayTimeOption(8, 0, 3, 1); }},
        {"off enable 2", [](const Api& a) { return a.SetDelayTimeOption(5, 2, 3, 1); }},
        {"on time -1", [](const Api& a) { return a.SetDelayTimeOption(5, 0, -1, 1); }},
        {"on enable 2", [](const Api& a) { return a.SetDelayTimeOption(5, 0, 3, 2); }},
        {"rtc 2", [](const Api& a) { return a.SetRTCControl(2); }},
        {"alarm hour 24", [](const Api& a) { return a.SetAlarmTimer(24, 1, 1); }},
        {"alarm minute 60", [](const Api& a) { return a.SetAlarmTimer(1, 60, 1); }},
        {"alarm second -1", [](const Api& a) { return a.SetAlarmTimer(1, 1, -1); }},
        {"gpo4 2", [](const Api& a) { return a.SetGPOControl(1, 1, 1, 2); }},
        {"gpo1 -1", [](const Api& a) { return a.SetGPOControl(-1, 1, 1, 1); }},
        {"wake on lan -1", [](const Api& a) { return a.SetWakeOnLanControl(-1); }},
        {"led 2", [](const Api& a) { return a.SetProgramLEDControl(2); }},
        {"external 12V 2", [](const Api& a) { return a.SetExternal12VControl(2); }},
        {"wwan wakeup 2", [](const Api& a) { return a.SetWWANControl(0, 2); }},
        {"wifi fourth -1", [](const Api& a) { return a.SetWiFiControl(0, 0, 0, -1); }},
        {"sim 2", [](const Api& a) { return a.SetSIMCardSelect(2); }},
        {"bt -1", [](const Api& a) { return a.SetBTControl(-1); }},
        {"gps 2", [](const Api& a) { return a.SetGPSControl(2); }},
        {"clock hour 24", [](const Api& a) { return a.SetRTCTimer(24, 0, 0); }},
        {"clock minute 60", [](const Api& a) { return a.SetRTCTimer(0, 60, 0); }},
        {"clock second -1", [](const Api& a) { return a.SetRTCTimer(0, 0, -1); }},
    };
    ASSERT_TRUE(loadConnected());
    for (const auto& [name, set] : refused)
    {
        // Restoring factory values before each case gives every case the same starting point, so a
        // partial write shows up as a difference from factory.
        ASSERT_EQ(api.SetLoadDefault(), 1);
        EXPECT_EQ(set(api), 0) << name;
        EXPECT_EQ(readSettings(api), factory) << name;
    }
}

// SetLoadDefault resets the working settings but leaves the flash file alone: gps 0 was saved,
// bluetooth 0 was not, so after a power cycle only gps differs from factory.
TEST_F(Simulator, LoadDefaultRestoresFactoryValuesButNotFlash)
{
    ASSERT_TRUE(loadConnected());
    EXPECT_EQ(api.SetGPSControl(0), 1);
    EXPECT_EQ(api.SetFlashUpdate(), 1);
    EXPECT_EQ(api.SetBTControl(0), 1);

    EXPECT_EQ(api.SetLoadDefault(), 1);
    EXPECT_EQ(readSettings(api), factory);

    switchOffAndOn();
    ASSERT_TRUE(reload());
    ASSERT_EQ(api.Connect(), 1);
    EXPECT_EQ(readSettings(api), with(factory, {{"gps", 0}}));
}

TEST_F(Simulator, FlashUpdateIsReadBackByTheNextLoad)
{
    ASSERT_TRUE(loadConnected());
    EXPECT_EQ(api.SetStartupShutdownOption(2), 1);
    EXPECT_EQ(api.SetDelayTimeOption(7, 0, 5, 1), 1);
    EXPECT_EQ(api.SetAlarmTimer(6, 45, 30), 1);
    EXPECT_EQ(api.SetGPOControl(0, 1, 0, 1), 1);
    EXPECT_EQ(api.SetWiFiControl(1, 0, 1, 0), 1);
    EXPECT_EQ(api.SetSIMCardSelect(1), 1);
    const Settings saved = readSettings(api);
    EXPECT_EQ(api.SetFlashUpdate(), 1);
    EXPECT_EQ(api.SetGPSControl(0), 1); // after the save: gone when the device is switched off

    switchOffAndOn();
    ASSERT_TRUE(reload());
    ASSERT_EQ(api.Connect(), 1);
    EXPECT_EQ(readSettings(api), saved);
    // Only the flash file and the working file remain, so no temporary file is left behind after
    // saving.
    EXPECT_THAT(filesIn(folder_), UnorderedElementsAre(L"flash.txt", L"flash.txt.working"));
}

// One device per computer, as a controller: every process that loads the library meets the same
// working settings, which outlive the process until the device is switched off.
TEST_F(Simulator, WorkingSettingsOutliveTheProcessUntilSwitchedOff)
{
    // The flash content sets gps to 0, and the working settings start from that.
    writeFile(flashFile_, "gps=0\n");
    ASSERT_TRUE(loadConnected());
    EXPECT_EQ(api.SetBTControl(0), 1);
    EXPECT_EQ(api.SetRTCTimer(13, 14, 15), 1);

    // Reloading without a power cycle keeps the working file, so bluetooth 0 survives the reload.
    ASSERT_TRUE(reload());
    ASSERT_EQ(api.Connect(), 1);
    EXPECT_EQ(readSettings(api), with(factory, {{"gps", 0}, {"bluetooth", 0}}));
    // The clock is stored in seconds: 13:14:15 gives 13 * 3600 + 14 * 60 + 15 = 47655. FileBytes
    // reads raw bytes, so the CRLF ending is checked as well.
    EXPECT_THAT(FileBytes(flashFile_ + L".working"), HasSubstr("clock_seconds=47655\r\n"));

    switchOffAndOn();
    // The working file is removed while the library stays loaded, and the next reads at once
    // return the flash values.
    EXPECT_EQ(readSettings(api), with(factory, {{"gps", 0}}));
}

// The working file is the device's memory: one it cannot read is an error, never a power cycle,
// and a value it cannot keep there is not set.
TEST_F(Simulator, TheWorkingFileIsTheDevicesMemory)
{
    const std::wstring working = flashFile_ + L".working";
    writeFile(flashFile_, "gps=0\n");
    // Two unreadable working files: a directory in its place, and a 70 KiB file filled with '#'.
    for (const std::string& bad : {std::string("folder"), std::string(70 * 1024, '#')})
    {
        SCOPED_TRACE(bad.size());
        if (bad == "folder")
            CreateDirectoryW(working.c_str(), nullptr);
        else
            writeFile(working, bad);
        int gps = untouched;
        const std::string complaints = stderrOf(
            [&]
            {
                // Connect still succeeds, but every read and write of a setting fails instead of
                // falling back to flash.
                ASSERT_TRUE(loadConnected());
                EXPECT_EQ(api.GetGPSStatus(&gps), 0);
                EXPECT_EQ(api.SetBTControl(0), 0);
            });
        EXPECT_EQ(gps, untouched);
        EXPECT_THAT(complaints, HasSubstr("working file \""));
        // The complaint names the working file only, showing the simulator did not treat it as
        // missing and reread flash.
        EXPECT_THAT(complaints, Not(HasSubstr("flash file")));
        if (bad != "folder")
        {
            EXPECT_EQ(FileBytes(working), bad); // not overwritten
        }
        // Both removals run because either form may be present; the one that does not apply simply
        // fails.
        unload();
        RemoveDirectoryW(working.c_str());
        DeleteFileW(working.c_str());
    }

    // A temporary file of a writer that has ended goes; one that cannot be written fails the Set.
    const std::wstring stale = working + L".4000000000.tmp";
    writeFile(stale, "left by a killed writer");
    // This process's own temporary name; a directory placed there below makes the next write
    // impossible.
    const std::wstring blocked = working + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    ASSERT_TRUE(loadConnected());
    EXPECT_EQ(api.SetGPSControl(1), 1);
    // The successful Set removed the stale temporary file.
    EXPECT_EQ(GetFileAttributesW(stale.c_str()), INVALID_FILE_ATTRIBUTES);
    CreateDirectoryW(blocked.c_str(), nullptr);
    stderrOf([&] { EXPECT_EQ(api.SetGPSControl(0), 0); });
    int gps = untouched;
    // The failed Set left gps at 1, the value of the last Set that succeeded.
    EXPECT_EQ(api.GetGPSStatus(&gps), 1);
    EXPECT_EQ(gps, 1);
    RemoveDirectoryW(blocked.c_str());
}

TEST_F(Simulator, CallsAreServedOneAtATime)
{
    // Each call takes 150 ms, so two calls served together would finish in about 150 ms; at least
    // 290 ms, allowing 10 ms for timer granularity, shows they ran one after the other.
    ASSERT_TRUE(loadConnected(L"latency=150"));
    const ULONGLONG start = GetTickCount64();
    std::thread other(
        [&]
        {
            int gps = untouched;
            EXPECT_EQ(api.GetGPSStatus(&gps), 1);
        });
    int bluetooth = untouched;
    EXPECT_EQ(api.GetBTStatus(&bluetooth), 1);
    other.join();
    EXPECT_GE(GetTickCount64() - start, 290u);
}

TEST_F(Simulator, FlashUpdateFailsWhenTheFileCannotBeWritten)
{
    // The folders on this path do not exist, so the flash file cannot be created.
    SetEnvironmentVariableW(L"QUORVEX_SIM_FLASH", (folder_ + L"\\no\\such\\flash.txt").c_str());
    ASSERT_TRUE(loadConnected());
    EXPECT_EQ(api.SetFlashUpdate(), 0);
}

TEST_F(Simulator, BadFlashContentGivesFactoryValuesForWhatIsBad)
{
    // Each case pairs flash content with the settings it should change; every line that is bad,
    // out of range, unknown, cut short or duplicated leaves the factory value or the earlier good
    // value.
    const std::vector<std::pair<std::string, Settings>> cases = {
        {"", {}},
        {std::string("\x00\xff\x13garbage\x7f\n\x01=\x02", 14), {}},
        {"gps=0\r\nbluetooth=abc\nsim_card=7\nwwan=1x\n=1\nnoequals\nunknown=1\n", {{"gps", 0}}},
        {"  voltage_level = 2 \nwakeup_hour=24\nwakeup_minute=-1\ndelay_off", // cut mid-line
         {{"voltage_level", 2}}},
        {"gpo1=Higher\nprogram_led=LED\nsim_card=SIM Card 3\nwakeup_hour=Enable", {}},
        {"gpo1=1\ngpo1=99999999999999999999\ngpo2=1", {{"gpo1", 1}, {"gpo2", 1}}},
    };
    for (const auto& [content, changes] : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(content));
        writeFile(flashFile_, content);
        // A power cycle before each load makes the simulator read the newly written flash file.
        switchOffAndOn();
        // Complaints about the bad lines go to the captured standard error rather than into the
        // test output.
        stderrOf([&] { ASSERT_TRUE(loadConnected()); });
        EXPECT_EQ(readSettings(api), with(factory, changes));
        unload();
    }

    // A folder where the file should be: unreadable, and still no harm.
    DeleteFileW(flashFile_.c_str());
    switchOffAndOn();
    CreateDirectoryW(flashFile_.c_str(), nullptr);
    stderrOf([&] { ASSERT_TRUE(loadConnected()); });
    EXPECT_EQ(readSettings(api), factory);
    unload();
    RemoveDirectoryW(flashFile_.c_str());
}

TEST_F(Simulator, BiosVersionNeverWritesPastTheBuffer)
{
    ASSERT_TRUE(load());
    struct Case
    {
        int size;
        bool ok;
        std::string text;
    };
    // Sizes from 1 upward succeed and copy at most size - 1 characters plus a terminator; 9 gives
    // "SIMULATO". Sizes 0 and -1 fail and write nothing.
    const std::vector<Case> cases = {
        {32, true, "SIMULATOR"}, {10, true, "SIMULATOR"}, {9, true, "SIMULATO"}, {4, true, "SIM"},
        {1, true, ""},           {0, false, ""},          {-1, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        char buffer[40];
        // Prefilling with '#' shows afterwards exactly how many bytes were written.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(api.Get_BIOS_Version(buffer, c.size), c.ok);
        // The bytes written are the text plus its terminator: size 4 gives "SIM", 4 bytes, leaving
        // 36 of the 40 '#' in place.
        const size_t written = c.ok ? c.text.size() + 1 : 0;
        if (c.ok)
        {
            EXPECT_STREQ(buffer, c.text.c_str());
        }
        EXPECT_EQ(std::count(buffer + written, buffer + sizeof buffer, '#'),
                  static_cast<std::ptrdiff_t>(sizeof buffer - written));
    }
    EXPECT_FALSE(api.Get_BIOS_Version(nullptr, 32));
}

TEST_F(Simulator, ConnectCanBeMadeToFail)
{
    // With connect=fail, Connect returns 0 and the gated calls go on refusing.
    ASSERT_TRUE(load(L"connect=fail"));
    EXPECT_EQ(api.Connect(), 0);
    int value = untouched;
    EXPECT_EQ(api.GetGPSStatus(&value), 0);
    EXPECT_EQ(value, untouched);
}

TEST_F(Simulator, ListedOperationsFailAndChangeNothing)
{
    // The fail item takes operation names separated by a comma and optional spaces; operations not
    // named behave normally.
    ASSERT_TRUE(loadConnected(L"fail=GetGPSStatus, SetGPOControl"));
    int value = untouched;
    EXPECT_EQ(api.GetGPSStatus(&value), 0);
    EXPECT_EQ(value, untouched);
    EXPECT_EQ(api.SetGPOControl(1, 1, 1, 1), 0);
    EXPECT_EQ(api.GetBTStatus(&value), 1);
    int gpo[4] = {untouched, untouched, untouched, untouched};
    EXPECT_EQ(api.GetGPOStatus(&gpo[0], &gpo[1], &gpo[2], &gpo[3]), 1);
    // The refused SetGPOControl left every GPO at its factory value of 0.
    EXPECT_THAT(gpo, ::testing::Each(0));
}

TEST_F(Simulator, ScenarioFixesVoltageAndIgnition)
{
    auto reads = [&](int count)
    {
        std::vector<int> values;
        for (int i = 0; i < count; ++i)
        {
            int mv = untouched;
            EXPECT_EQ(api.GetSupplyVoltage(&mv), 1);
            values.push_back(mv);
        }
        return values;
    };
    ASSERT_TRUE(loadConnected(L"voltage=11800"));
    // A single value is returned on every read.
    EXPECT_THAT(reads(3), ElementsAreArray({11800, 11800, 11800}));

    ASSERT_TRUE(reload(L"voltage=12000,11800,9000"));
    ASSERT_EQ(api.Connect(), 1);
    // A list is read in order and its last value repeats once the list runs out.
    EXPECT_THAT(reads(5), ElementsAreArray({12000, 11800, 9000, 9000, 9000}));

    int ignition = untouched;
    ASSERT_TRUE(reload(L"ignition=off"));
    ASSERT_EQ(api.Connect(), 1);
    EXPECT_EQ(api.GetIgnitionStatus(&ignition), 1);
    EXPECT_EQ(ignition, 0);
}

TEST_F(Simulator, MalformedScenarioItemsAreReportedAndTheRestApplies)
{
    const std::string reported = stderrOf(
        [&]
        {
            // Items are separated by ';'; empty items are skipped without a complaint, and the
            // well-formed voltage item still applies.
            ASSERT_TRUE(loadConnected(
                L"latency=abc;voltage=11000; bogus ;fail=NoSuchOp;colour=red;alarm=5:1;;"));
        });
    const std::vector<std::string> got = Lines(reported);
    // One line per malformed item, in scenario order; only the first line is compared in full.
    EXPECT_THAT(got, ElementsAre("Quorvex.dll simulator: ignoring scenario item \"latency=abc\": "
                                 "latency needs a number of milliseconds (0 to 60000)",
                                 HasSubstr("\"bogus\": an item needs the form key=value"),
                                 HasSubstr("\"fail=NoSuchOp\": fail needs operation names"),
                                 HasSubstr("\"colour=red\": unknown key \"colour\""),
                                 HasSubstr("\"alarm=5:1\": alarm needs period:bits")));
    int mv = untouched;
    EXPECT_EQ(api.GetSupplyVoltage(&mv), 1);
    EXPECT_EQ(mv, 11000);
}

TEST_F(Simulator, LatencyDelaysEveryCall)
{
    // The call is made without Connect, so it is refused, yet it still waits the scripted latency.
    ASSERT_TRUE(load(L"latency=120"));
    const ULONGLONG start = GetTickCount64();
    int value = untouched;
    EXPECT_EQ(api.GetHWVersion(&value), 0); // refused calls take their time too
    // 110 rather than 120 allows for the tick count's granularity.
    EXPECT_GE(GetTickCount64() - start, 110u);
}

TEST_F(Simulator, CallLogAppendsOneTimedLinePerCall)
{
    const std::wstring log = folder_ + L"\\calls.log";
    // The existing line must survive, since the log is appended to rather than replaced.
    writeFile(log, "earlier run\r\n");
    ASSERT_TRUE(load(L"log=" + log));
    EXPECT_EQ(api.Connect(), 1);
    EXPECT_EQ(api.SetGPOControl(1, 0, 1, 0), 1);
    int g[4] = {};
    EXPECT_EQ(api.GetGPOStatus(&g[0], &g[1], &g[2], &g[3]), 1);
    EXPECT_EQ(api.SetAlarmTimer(24, 0, 0), 0);

    std::vector<std::string> got = Lines(FileText(log));
    // One old line plus one per call made so far; the Disconnect made by unload has not happened
    // yet when the file is read.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "earlier run");
    std::vector<std::string> calls;
    unsigned long long previous = 0;
    for (size_t i = 1; i < got.size(); ++i)
    {
        const size_t space = got[i].find(' ');
        ASSERT_NE(space, std::string::npos) << got[i];
        const std::string stamp = got[i].substr(0, space);
        // Each line starts with a microsecond stamp and a space; stamps never decrease from one
        // line to the next.
        ASSERT_TRUE(!stamp.empty() && std::all_of(stamp.begin(), stamp.end(), ::isdigit)) << got[i];
        const unsigned long long micros = std::stoull(stamp);
        EXPECT_GE(micros, previous);
        previous = micros;
        calls.push_back(got[i].substr(space + 1));
    }
    // A Get lists its outputs after "->", and a refused call is logged along with its result.
    EXPECT_THAT(calls, ElementsAreArray({
                           "Connect() = 1",
                           "SetGPOControl(1, 0, 1, 0) = 1",
                           "GetGPOStatus() = 1 -> 1, 0, 1, 0",
                           "SetAlarmTimer(24, 0, 0) = 0",
                       }));
}

TEST_F(Simulator, AlarmThreadCallsBackWithScriptedBits)
{
    // The alarm item is period:bits, here every 50 ms with bits 0x05.
    ASSERT_TRUE(load(L"alarm=50:0x05"));
    EXPECT_EQ(api.RegisterSystemAlarmCallBackFunction(onAlarm), 1);
    EXPECT_EQ(api.Connect(), 1);
    ASSERT_TRUE(alarmArrives());
    EXPECT_EQ(probe.lastBits, 0x05); // and no limit bit: the healthy device stays inside
    // A second arrival shows the alarm repeats rather than firing only once.
    ASSERT_TRUE(alarmArrives());
    EXPECT_EQ(probe.lastBits, 0x05);
}

TEST_F(Simulator, CrossingALimitRaisesItsAlarm)
{
    // Each scenario crosses one limit and expects its own bit: high voltage 0x01, low voltage
    // 0x02, high temperature 0x04, low temperature 0x08.
    const std::vector<std::pair<const wchar_t*, int>> cases = {
        {L"voltage=16500", 0x01},
        {L"voltage=8500", 0x02},
        {L"temperature=75", 0x04},
        {L"temperature=-25", 0x08},
    };
    for (const auto& [scenario, bits] : cases)
    {
        SCOPED_TRACE(bits);
        probe.reset();
        ASSERT_TRUE(load(scenario));
        EXPECT_EQ(api.RegisterSystemAlarmCallBackFunction(onAlarm), 1);
        EXPECT_EQ(api.Connect(), 1);
        ASSERT_TRUE(alarmArrives());
        EXPECT_EQ(probe.lastBits, bits);
        // Unloading inside the loop lets the next case load the library afresh with its own
        // scenario.
        unload();
    }
}

TEST_F(Simulator, VoltageAlarmFollowsTheScriptedReads)
{
    ASSERT_TRUE(load(L"voltage=12000,8000"));
    EXPECT_EQ(api.RegisterSystemAlarmCallBackFunction(onAlarm), 1);
    EXPECT_EQ(api.Connect(), 1);
    int mv = 0;
    // The first scripted read of 12000 mV raises no alarm; the second, 8000 mV, raises the
    // low-voltage bit 0x02, so the alarm follows the values as they are read.
    EXPECT_EQ(api.GetSupplyVoltage(&mv), 1);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(api.GetSupplyVoltage(&mv), 1);
    ASSERT_TRUE(alarmArrives());
    EXPECT_EQ(probe.lastBits, 0x02);
}

TEST_F(Simulator, DisconnectDoesNotWaitForABlockedCallback)
{
    ASSERT_TRUE(load(L"alarm=30:0x01"));
    // With release reset, the first callback blocks inside onAlarm until the test sets it again.
    ResetEvent(probe.release);
    EXPECT_EQ(api.RegisterSystemAlarmCallBackFunction(onAlarm), 1);
    EXPECT_EQ(api.Connect(), 1);
    ASSERT_TRUE(alarmArrives());

    // As the program does on its window thread while the callback waits on that thread.
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> result{untouched};
    std::thread caller(
        [&]
        {
            result = api.Disconnect();
            SetEvent(done);
        });
    // Disconnect must return within a second even though the alarm thread is held inside the
    // callback.
    EXPECT_EQ(WaitForSingleObject(done, 1000), WAIT_OBJECT_0) << "Disconnect waited";
    SetEvent(probe.release);
    caller.join();
    CloseHandle(done);
    EXPECT_EQ(result, 1);

    // Once released, the stopped thread ends without calling back again.
    EXPECT_FALSE(alarmArrives(200));
    // Only the one blocked callback ever ran.
    EXPECT_EQ(probe.calls, 1);
}

TEST_F(Simulator, LibraryStaysLoadedUntilItsAlarmThreadEnds)
{
    ASSERT_TRUE(load(L"alarm=30:0x08"));
    EXPECT_EQ(api.RegisterSystemAlarmCallBackFunction(onAlarm), 1);
    EXPECT_EQ(api.Connect(), 1);
    // Drops the test's own reference; module_ is cleared so TearDown's unload neither calls
    // Disconnect nor frees the library again.
    FreeLibrary(module_);
    module_ = nullptr;

    const HMODULE stillThere = GetModuleHandleW(L"Quorvex.dll");
    // The running alarm thread keeps the library loaded after the last FreeLibrary by the test.
    ASSERT_NE(stillThere, nullptr);
    ASSERT_TRUE(alarmArrives());
    ASSERT_TRUE(alarmArrives());

    // A reference of our own for the call: the alarm thread may let go of the library as soon
    // as Disconnect stops it, while Disconnect is still returning.
    HMODULE held = nullptr;
    // GetModuleHandleExW with no flags adds a reference, which keeps the code loaded while
    // Disconnect returns.
    ASSERT_TRUE(GetModuleHandleExW(0, L"Quorvex.dll", &held));
    const auto disconnect = reinterpret_cast<decltype(&quorvex_abi::Disconnect)>(
        reinterpret_cast<void (*)()>(GetProcAddress(held, "Disconnect")));
    ASSERT_NE(disconnect, nullptr);
    EXPECT_EQ(disconnect(), 1);
    FreeLibrary(held);
    // Once the held reference is released, the library should leave the process within about two
    // seconds.
    for (int i = 0; i < 400 && GetModuleHandleW(L"Quorvex.dll"); ++i)
        Sleep(5);
    EXPECT_EQ(GetModuleHandleW(L"Quorvex.dll"), nullptr);
}

} // namespace
