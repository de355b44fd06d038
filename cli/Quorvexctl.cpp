#include "cli/Quorvexctl.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/Catalogue.h"
#include "cli/Profile.h"
#include "device/DeviceLock.h"
#include "device/Quorvex.h"
#include "platform/Afx.h"

namespace
{
using Json = nlohmann::ordered_json;

// How long a command waits for another program to finish with the device, unless --wait says.
constexpr int kDefaultWaitSeconds = 5;

struct Reading
{
    int result = 0;
    std::vector<int> values;
    bool Ok() const { return result == 1; }
};

std::string Dump(const Json& json, int indent = -1)
{
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// What one command shares: where results and messages go, the device and its connection, the
// reads made so far, what went wrong and the exit code.
class Run
{
public:
    Run(Console& console, bool bJson, bool bQuiet, int nWaitSeconds)
        : m_console(console), m_bJson(bJson), m_bQuiet(bQuiet), m_nWaitSeconds(nWaitSeconds),
          m_null(nullptr)
    {
    }
    ~Run()
    {
        if (m_bConnected)
            Disconnect();
        if (m_bDeviceHeld)
            DeviceLock().Release();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool Json() const { return m_bJson; }
    int Exit() const { return m_exit; }
    std::ostream& Out() { return m_bQuiet ? m_null : m_console.out; }
    std::istream& In() { return m_console.in; }
    bool Wait(DWORD nMilliseconds) { return m_console.wait(nMilliseconds); }

    // One message on standard error, kept for the JSON document. A vehicle left partly changed
    // outranks every other outcome; otherwise the first failure gives the exit code.
    void Fail(const std::string& message, int code = kExitDeviceFailed)
    {
        m_console.err << "quorvexctl: " << message << std::endl;
        m_errors.push_back(message);
        if (m_exit == kExitDone || code == kExitPartlyApplied)
            m_exit = code;
    }
    void Changed() { m_bChanged = true; }
    // check: the device holds other values than the profile.
    void Differs()
    {
        if (m_exit == kExitDone)
            m_exit = kExitDiffers;
    }

    // The command's one JSON document, with what every document holds first.
    void Print(const nlohmann::ordered_json& document)
    {
        nlohmann::ordered_json full{{"ok", m_exit == kExitDone || m_exit == kExitDiffers},
                                    {"changed", m_bChanged},
                                    {"errors", m_errors}};
        for (const auto& [key, value] : document.items())
            full[key] = value;
        Out() << Dump(full, m_bOwnOutput ? -1 : 2) << std::endl;
        m_bPrinted = true;
    }
    bool Printed() const { return m_bPrinted; }
    // watch, events and help print their own output (watch and events a JSON line per sample or
    // alarm); the document then tells only of a failure, on one line.
    void PrintOwnOutput() { m_bOwnOutput = true; }
    bool OwnOutput() const { return m_bOwnOutput; }

    bool Load()
    {
        std::string error;
        if (m_console.loadLibrary(error))
            return true;
        Fail(error, kExitNoLibrary);
        return false;
    }

    // Another program on the device would interleave its calls with ours.
    bool Take()
    {
        const DWORD waitMs = static_cast<DWORD>(m_nWaitSeconds) * 1000;
        if (DeviceLock().Acquire(DeviceUser::Quorvexctl, waitMs))
        {
            m_bDeviceHeld = true;
            return true;
        }
        const std::optional<DeviceUser> holder = DeviceLock().Holder();
        const std::string advice =
            !holder ? "try again when it has finished"
            : *holder == DeviceUser::Window
                ? "close the window and try again"
                : "wait for that command to end, or give it longer with --wait SECONDS";
        Fail("the device is in use by " + Utf8(HolderText(holder)) + " (waited " +
                 std::to_string(m_nWaitSeconds) + " s); " + advice,
             kExitBusy);
        return false;
    }

    bool Connect()
    {
        if (::Connect() != 1)
        {
            Fail("Connect to device failed!!!");
            return false;
        }
        m_bConnected = true;
        return true;
    }

    bool Open() { return Load() && Take() && Connect(); }

    // Each group is read once per command unless Forget says it changed.
    const Reading& Read(const Operation& operation)
    {
        auto found = m_readings.find(&operation);
        if (found != m_readings.end())
            return found->second;
        Reading reading;
        reading.values.assign(static_cast<size_t>(operation.count), 0);
        reading.result = operation.get(reading.values.data());
        if (!reading.Ok())
            Fail(std::string(operation.getName) + " failed");
        return m_readings[&operation] = reading;
    }
    void Forget(const Operation& operation) { m_readings.erase(&operation); }

private:
    Console& m_console;
    bool m_bJson;
    bool m_bQuiet;
    int m_nWaitSeconds;
    std::ostream m_null; // no buffer: what goes in is dropped
    bool m_bDeviceHeld = false;
    bool m_bConnected = false;
    int m_exit = kExitDone;
    bool m_bChanged = false;
    bool m_bPrinted = false;
    bool m_bOwnOutput = false;
    std::vector<std::string> m_errors;
    std::map<const Operation*, Reading> m_readings;
};

std::optional<std::wstring> ReadBiosVersion()
{
    char buffer[32] = {};
    if (!Get_BIOS_Version(buffer, sizeof buffer))
        return std::nullopt;
    // The library need not terminate the text: at most 31 bytes, as the window takes them.
    const int length = static_cast<int>(strnlen(buffer, sizeof buffer - 1));
    wchar_t text[sizeof buffer] = {};
    ::MultiByteToWideChar(CP_ACP, 0, buffer, length, text, static_cast<int>(sizeof buffer - 1));
    return std::wstring(text);
}

std::string Padded(const std::string& name)
{
    std::string padded = name;
    padded.resize(std::max<size_t>(padded.size() + 1, 17), ' ');
    return padded;
}

Json CodeJson(const Setting& setting, int code)
{
    return Json{{"text", Utf8(TextOf(setting, code))}, {"code", code}};
}

std::string CodeText(const Setting& setting, int code)
{
    const std::string text = Utf8(TextOf(setting, code));
    return setting.kind == Kind::Number ? text : text + "  (" + std::to_string(code) + ")";
}

// Reads (or takes from the reads made) and shows each setting: a line of text each, or a member
// of the JSON document.
void ShowSettings(Run& run, const std::vector<const Setting*>& settings, Json& document)
{
    for (const Setting* setting : settings)
    {
        Json value;
        std::string text;
        if (setting->kind == Kind::Bios)
        {
            const std::optional<std::wstring> bios = ReadBiosVersion();
            if (!bios)
                run.Fail("Get_BIOS_Version failed");
            value = Json{{"text", bios ? Utf8(*bios) : "?"}};
            text = bios ? Utf8(*bios) : "?";
        }
        else
        {
            const Reading& reading = run.Read(*setting->operation);
            const int code = reading.values[static_cast<size_t>(setting->slot)];
            value =
                reading.Ok() ? CodeJson(*setting, code) : Json{{"text", "?"}, {"code", nullptr}};
            text = reading.Ok() ? CodeText(*setting, code) : "?";
        }
        if (run.Json())
            document[setting->name] = value;
        else
            run.Out() << Padded(setting->name) << text << '\n';
    }
}

std::vector<const Setting*> SettingsOf(const Operation& operation)
{
    std::vector<const Setting*> settings;
    for (const Setting& setting : Settings())
        if (setting.operation == &operation)
            settings.push_back(&setting);
    return settings;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The device operations the assignments touch, in catalogue order.
std::vector<const Operation*> OperationsOf(const std::vector<Assignment>& assignments)
{
    std::vector<const Operation*> operations;
    for (const Setting& setting : Settings())
        for (const Assignment& assignment : assignments)
            if (assignment.setting == &setting && std::find(operations.begin(), operations.end(),
                                                            setting.operation) == operations.end())
                operations.push_back(setting.operation);
    return operations;
}

std::string NamesOf(const std::vector<Assignment>& assignments, const Operation& operation)
{
    std::string names;
    for (const Assignment& assignment : assignments)
        if (assignment.setting->operation == &operation)
            names += (names.empty() ? "" : ", ") + std::string(assignment.setting->name);
    return names;
}

std::string TimeText(const SYSTEMTIME& time, bool bIso)
{
    char text[40];
    snprintf(text, sizeof text,
             bIso ? "%04d-%02d-%02dT%02d:%02d:%02d.%03d" : "%04d/%02d/%02d %02d:%02d:%02d:%03d",
             time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
             time.wMilliseconds);
    return text;
}

std::filesystem::path PathOf(const std::string& utf8)
{
    std::wstring wide(utf8.size(), L'\0');
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                             wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(std::max(length, 0)));
    return std::filesystem::path(wide);
}

// ---- commands ----------------------------------------------------------------------------------

int Info(Run& run)
{
    if (!run.Open())
        return run.Exit();
    int major = 0;
    int minor = 0;
    Get_DLL_Version(&major, &minor); // answers before any connection; its result says nothing
    Json document;
    std::ostringstream text;
    const auto show = [&](const char* name, const Json& value, const std::string& line)
    {
        document[name] = value;
        text << Padded(name) << line << '\n';
    };
    const std::string library = std::to_string(major) + "." + std::to_string(minor);
    show("library", Json{{"text", library}, {"major", major}, {"minor", minor}}, library);

    struct Version
    {
        const char* name;
        const char* operation;
        int (*get)(int*);
    };
    const Version versions[] = {{"board", "GetHWVersion", GetHWVersion},
                                {"mcu_dtp", "GetDTPVersion", GetDTPVersion},
                                {"mcu_bl", "GetBLVersion", GetBLVersion}};
    for (const Version& version : versions)
    {
        int value = 0;
        if (version.get(&value) != 1)
        {
            run.Fail(std::string(version.operation) + " failed");
            show(version.name, Json{{"text", "?"}, {"code", nullptr}}, "?");
            continue;
        }
        // The board is a letter counted from A, as the window's version line shows it.
        const std::string shown = version.get == GetHWVersion
                                      ? std::string(1, static_cast<char>('A' + value))
                                      : std::to_string(value);
        show(version.name, Json{{"text", shown}, {"code", value}},
             version.get == GetHWVersion ? shown + "  (" + std::to_string(value) + ")" : shown);
    }
    if (run.Json())
    {
        ShowSettings(run, {FindSetting("mcu_version"), FindSetting("bios_version")}, document);
        run.Print(document);
    }
    else
    {
        run.Out() << text.str();
        ShowSettings(run, {FindSetting("mcu_version"), FindSetting("bios_version")}, document);
    }
    return run.Exit();
}

int Get(Run& run, const std::vector<std::string>& names)
{
    std::vector<const Setting*> settings;
    const auto add = [&](const Setting* setting)
    {
        if (std::find(settings.begin(), settings.end(), setting) == settings.end())
            settings.push_back(setting);
    };
    for (const std::string& name : names)
    {
        const auto& pages = Pages();
        if (std::find(pages.begin(), pages.end(), name) != pages.end())
        {
            for (const Setting& setting : Settings())
                if (setting.page == name)
                    add(&setting);
        }
        else if (const Setting* setting = FindSetting(name))
            add(setting);
        else
            run.Fail("unknown group or setting \"" + name +
                         "\"; groups: system1, system2, io, module (quorvexctl help settings "
                         "lists the settings)",
                     kExitUsage);
    }
    if (run.Exit() != kExitDone)
        return run.Exit();
    if (names.empty())
        for (const Setting& setting : Settings())
            add(&setting);

    if (!run.Open())
        return run.Exit();
    Json document = Json::object();
    ShowSettings(run, settings, document);
    if (run.Json())
        run.Print(document);
    return run.Exit();
}

// What became of one setting a command was given.
enum class Status
{
    Unchanged,      // the device already held the value; nothing was sent for it
    Changed,        // the device now holds the value
    Failed,         // the device refused or ignored it, and holds what it held before
    NotSent,        // nothing was sent for it: a read failed, or an earlier failure stopped all
    Restored,       // it was set, then put back as it was because another change failed
    StillDifferent, // the device holds neither the value nor what it held before
    Differs,        // check and --dry-run: the device holds another value; nothing sent
};

const char* StatusText(Status status)
{
    switch (status)
    {
    case Status::Unchanged:
        return "unchanged";
    case Status::Changed:
        return "changed";
    case Status::Failed:
        return "failed";
    case Status::NotSent:
        return "not sent";
    case Status::Restored:
        return "restored";
    case Status::StillDifferent:
        return "still different";
    case Status::Differs:
        return "differs";
    }
    return "";
}

struct Outcome
{
    const Assignment* assignment;
    std::optional<int> before; // as the device held it; nullopt if its group could not be read
    Status status = Status::NotSent;
    std::optional<int> found; // StillDifferent: what the device holds, if it could be read
};

// One change of several settings: set, apply and check share it.
struct Transaction
{
    std::vector<Outcome> outcomes;
    bool bClockSet = false; // the wake-up group was sent: the device clock is the PC's now

    bool AllAsWanted() const
    {
        return std::all_of(outcomes.begin(), outcomes.end(),
                           [](const Outcome& outcome) {
                               return outcome.status == Status::Unchanged ||
                                      outcome.status == Status::Changed;
                           });
    }
    int Count(Status status) const
    {
        return static_cast<int>(std::count_if(outcomes.begin(), outcomes.end(),
                                              [&](const Outcome& outcome)
                                              { return outcome.status == status; }));
    }
    void Mark(const Operation& operation, Status from, Status to)
    {
        for (Outcome& outcome : outcomes)
            if (outcome.assignment->setting->operation == &operation && outcome.status == from)
                outcome.status = to;
    }
};

enum class Mode
{
    Send,
    Compare, // check and --dry-run
};

// The group read afresh; false, with the reason said, if the read fails.
bool ReadBack(Run& run, const Operation& operation, std::vector<int>& values)
{
    run.Forget(operation);
    const Reading& reading = run.Read(operation);
    values = reading.Ok() ? reading.values : std::vector<int>{};
    return reading.Ok();
}

// Sends one group's values and reads them back; true when the device holds them.
bool SendGroup(Run& run, Transaction& transaction, const Operation& operation,
               const std::vector<int>& values, std::vector<int>& found)
{
    const char* failed = operation.set(values.data());
    // Setting the wake-up time sets the device clock first; that cannot be taken back.
    if (std::string(operation.setName) == "SetAlarmTimer" &&
        (!failed || std::string(failed) != "SetRTCTimer"))
        transaction.bClockSet = true;
    if (failed && std::string(failed) == "SetAlarmTimer")
        run.Fail(std::string(failed) + " failed, after SetRTCTimer had set the device clock to "
                                       "the PC's time of day (that is not undone)");
    else if (failed)
        run.Fail(std::string(failed) + " failed");
    const bool read = ReadBack(run, operation, found);
    return !failed && read && found == values;
}

// Reads every group the assignments touch, then, in Send mode, sends the groups that differ in a
// fixed order, each read back at once. On the first refused Set or read-back that differs it stops
// and puts every group it changed back as it was, each read back too; the groups after it are not
// sent. Nothing is sent at all when a group cannot be read first.
Transaction Change(Run& run, const std::vector<Assignment>& assignments, Mode mode)
{
    Transaction transaction;
    for (const Setting& setting : Settings()) // the window's order, whatever the profile's
        for (const Assignment& assignment : assignments)
            if (assignment.setting == &setting)
                transaction.outcomes.push_back(
                    {&assignment, std::nullopt, Status::NotSent, std::nullopt});
    const std::vector<const Operation*> operations = OperationsOf(assignments);
    std::map<const Operation*, std::vector<int>> before;
    for (const Operation* operation : operations)
    {
        const Reading& reading = run.Read(*operation);
        if (reading.Ok())
            before[operation] = reading.values;
    }
    if (before.size() != operations.size())
    {
        run.Fail(mode == Mode::Send ? "nothing sent: the device's settings could not all be read"
                                    : "the device's settings could not all be read");
        return transaction;
    }
    for (Outcome& outcome : transaction.outcomes)
    {
        const Setting& setting = *outcome.assignment->setting;
        outcome.before = before[setting.operation][static_cast<size_t>(setting.slot)];
        outcome.status = *outcome.before == outcome.assignment->code
                             ? Status::Unchanged
                             : (mode == Mode::Send ? Status::NotSent : Status::Differs);
    }
    if (mode == Mode::Compare)
        return transaction;

    std::vector<const Operation*> sent;
    for (const Operation* operation : operations)
    {
        // The device sets a group whole: the values not given go back as it has them.
        std::vector<int> values = before[operation];
        for (const Assignment& assignment : assignments)
            if (assignment.setting->operation == operation)
                values[static_cast<size_t>(assignment.setting->slot)] = assignment.code;
        if (values == before[operation])
            continue;
        std::vector<int> found;
        if (SendGroup(run, transaction, *operation, values, found))
        {
            transaction.Mark(*operation, Status::NotSent, Status::Changed);
            sent.push_back(operation);
            continue;
        }
        // This group, unless it is as it was, goes back with the ones sent before it.
        transaction.Mark(*operation, Status::NotSent, Status::Failed);
        if (found != before[operation])
            sent.push_back(operation);
        for (const Outcome& outcome : transaction.outcomes)
            if (outcome.assignment->setting->operation == operation &&
                outcome.status == Status::Failed && found.size() == values.size() &&
                found[static_cast<size_t>(outcome.assignment->setting->slot)] !=
                    outcome.assignment->code)
                run.Fail(
                    std::string(outcome.assignment->setting->name) +
                    " was not set: the device holds " +
                    Utf8(TextOf(*outcome.assignment->setting,
                                found[static_cast<size_t>(outcome.assignment->setting->slot)])));
        for (auto restore = sent.rbegin(); restore != sent.rend(); ++restore)
        {
            const Operation& group = **restore;
            transaction.Mark(group, Status::Changed, Status::Restored);
            std::vector<int> now;
            if (SendGroup(run, transaction, group, before[&group], now))
                continue;
            for (Outcome& outcome : transaction.outcomes)
            {
                const Setting& setting = *outcome.assignment->setting;
                if (setting.operation != &group)
                    continue;
                const auto slot = static_cast<size_t>(setting.slot);
                if (now.size() == before[&group].size() && now[slot] == *outcome.before)
                    continue;
                outcome.status = Status::StillDifferent;
                if (now.size() == before[&group].size())
                    outcome.found = now[slot];
            }
            run.Fail(std::string("not put back as it was: ") + NamesOf(assignments, group) +
                         "; the vehicle needs attention",
                     kExitPartlyApplied);
        }
        break;
    }
    if (transaction.Count(Status::Changed) + transaction.Count(Status::StillDifferent) > 0 ||
        transaction.bClockSet)
        run.Changed();
    return transaction;
}

void PrintClockNote(Run& run, const Transaction& transaction)
{
    if (transaction.bClockSet)
        run.Out() << "The device clock was set to the PC's time of day (this is not undone).\n";
}

// Each setting's outcome, for the JSON document.
Json OutcomesJson(const Transaction& transaction)
{
    Json settings = Json::array();
    for (const Outcome& outcome : transaction.outcomes)
    {
        const Setting& setting = *outcome.assignment->setting;
        Json entry{{"setting", setting.name},
                   {"status", StatusText(outcome.status)},
                   {"from", outcome.before ? CodeJson(setting, *outcome.before) : Json(nullptr)},
                   {"to", CodeJson(setting, outcome.assignment->code)}};
        if (outcome.status == Status::StillDifferent)
            entry["found"] = outcome.found ? CodeJson(setting, *outcome.found) : Json(nullptr);
        settings.push_back(entry);
    }
    return settings;
}

int Set(Run& run, const std::vector<std::string>& arguments)
{
    std::vector<Assignment> assignments;
    for (const std::string& argument : arguments)
    {
        const size_t equals = argument.find('=');
        Assignment assignment{};
        const std::optional<std::string> error =
            equals == std::string::npos
                ? std::optional<std::string>("\"" + Shown(argument) + "\" is not SETTING=VALUE")
                : Resolve(Trim(argument.substr(0, equals)), Trim(argument.substr(equals + 1)),
                          assignments, assignment);
        if (error)
            run.Fail(*error, kExitUsage);
        else
            assignments.push_back(assignment);
    }
    if (run.Exit() != kExitDone || !run.Open())
        return run.Exit();

    const Transaction transaction = Change(run, assignments, Mode::Send);
    // Each group that changed, as the device reads it back.
    Json document = Json::object();
    if (!run.Json())
        for (const Operation* operation : OperationsOf(assignments))
            if (std::any_of(transaction.outcomes.begin(), transaction.outcomes.end(),
                            [&](const Outcome& outcome)
                            {
                                return outcome.assignment->setting->operation == operation &&
                                       outcome.status != Status::Unchanged &&
                                       outcome.status != Status::NotSent;
                            }))
                ShowSettings(run, SettingsOf(*operation), document);
    if (run.Json())
        run.Print(
            Json{{"settings", OutcomesJson(transaction)}, {"clock_set", transaction.bClockSet}});
    else
        PrintClockNote(run, transaction);
    return run.Exit();
}

int Simple(Run& run, int (*operation)(), const char* name, const char* done)
{
    if (!run.Open())
        return run.Exit();
    const bool ok = operation() == 1;
    if (!ok)
        run.Fail(std::string(name) + " failed");
    else
        run.Changed();
    if (run.Json())
        run.Print(Json{{"operation", name}});
    else if (ok)
        run.Out() << done << '\n';
    return run.Exit();
}

int Watch(Run& run, DWORD nInterval, int nCount, bool bCsv)
{
    if (!run.Open())
        return run.Exit();
    const char* const names[] = {"ignition", "input_voltage", "gpi1", "gpi2",
                                 "gpi3",     "gpi4",          "gpi5"};
    std::vector<const Setting*> settings(std::size(names));
    std::transform(std::begin(names), std::end(names), settings.begin(), FindSetting);

    if (bCsv)
        run.Out() << "time,ignition,input_voltage_mv,gpi1,gpi2,gpi3,gpi4,gpi5" << std::endl;
    for (int n = 1;; ++n)
    {
        SYSTEMTIME now = {};
        AfxGetLocalTime(&now);
        Json sample{{"time", TimeText(now, true)}};
        std::string line = TimeText(now, false);
        std::string csv = TimeText(now, true);
        csv[10] = ' ';
        for (const Setting* setting : settings)
            run.Forget(*setting->operation);
        for (const Setting* setting : settings)
        {
            const Reading& reading = run.Read(*setting->operation);
            const int code = reading.values[static_cast<size_t>(setting->slot)];
            sample[setting->name] =
                reading.Ok() ? CodeJson(*setting, code) : Json{{"text", "?"}, {"code", nullptr}};
            line += "  " + std::string(setting->name) + " " +
                    (reading.Ok() ? Utf8(TextOf(*setting, code)) : "?");
            csv += "," + (reading.Ok() ? std::to_string(code) : "");
        }
        if (run.Json())
            run.Out() << Dump(sample) << std::endl;
        else
            run.Out() << (bCsv ? csv : line) << std::endl;
        if (nCount > 0 && n >= nCount)
            break;
        if (run.Wait(nInterval))
            break;
    }
    return run.Exit();
}

// The alarm callback has no context of its own; it finds its output here. Guarded by
// s_eventLock, as the library calls it on a thread of its own, maybe after the command ends.
SRWLOCK s_eventLock = SRWLOCK_INIT;
std::ostream* s_pEventOut = nullptr;
bool s_bEventJson = false;

void PrintAlarms(int alarmBits)
{
    SYSTEMTIME now = {};
    AfxGetLocalTime(&now);
    ::AcquireSRWLockExclusive(&s_eventLock);
    if (s_pEventOut)
        for (const AlarmText& alarm : kAlarmTexts)
        {
            if (!(static_cast<BYTE>(alarmBits) & alarm.mask))
                continue;
            if (s_bEventJson)
                *s_pEventOut << Dump(Json{{"time", TimeText(now, true)},
                                          {"alarm", Utf8(alarm.text)},
                                          {"mask", alarm.mask}})
                             << std::endl;
            else
                *s_pEventOut << Utf8(EventLogLine(now, alarm.text)) << std::endl;
        }
    ::ReleaseSRWLockExclusive(&s_eventLock);
}

void SetAlarmOutput(std::ostream* pOut, bool bJson)
{
    ::AcquireSRWLockExclusive(&s_eventLock);
    s_pEventOut = pOut;
    s_bEventJson = bJson;
    ::ReleaseSRWLockExclusive(&s_eventLock);
}

int Events(Run& run, int nSeconds)
{
    if (!run.Load() || !run.Take())
        return run.Exit();
    SetAlarmOutput(&run.Out(), run.Json());
    // As in the window: registered before the connection opens, so no alarm is missed.
    RegisterSystemAlarmCallBackFunction(PrintAlarms);
    if (run.Connect())
        run.Wait(nSeconds > 0 ? static_cast<DWORD>(nSeconds) * 1000 : INFINITE);
    // The registration cannot be withdrawn: later alarms find no output and are dropped.
    SetAlarmOutput(nullptr, false);
    return run.Exit();
}

// Writes beside the file and then moves the new file over it, so an interrupted export leaves
// the old profile whole.
bool WriteWhole(const std::filesystem::path& path, const std::string& text, std::string& error)
{
    std::filesystem::path temporary = path;
    temporary += L"." + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    const HANDLE hFile = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        error = Utf8(AfxSystemMessage(::GetLastError()));
        return false;
    }
    DWORD written = 0;
    bool ok = ::WriteFile(hFile, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size() && ::FlushFileBuffers(hFile);
    ::CloseHandle(hFile);
    ok = ok && ::MoveFileExW(temporary.c_str(), path.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
    {
        error = Utf8(AfxSystemMessage(::GetLastError()));
        ::DeleteFileW(temporary.c_str());
    }
    return ok;
}

int Export(Run& run, const std::string& file)
{
    if (file == "-" && run.Json())
    {
        run.Fail("export - writes the profile to standard output, where --json cannot go too",
                 kExitUsage);
        return run.Exit();
    }
    if (!run.Open())
        return run.Exit();
    std::ostringstream profile;
    const std::optional<std::wstring> bios = ReadBiosVersion();
    SYSTEMTIME now = {};
    AfxGetLocalTime(&now);
    profile
        << kProfileHeader << kProfileFormat << '\n'
        << "# Exported by quorvexctl on " << TimeText(now, false) << " from the device with BIOS "
        << (bios ? Utf8(*bios) : "unknown") << ".\n"
        << "# One \"setting = value\" line each; the value is the text the window shows or its\n"
           "# code. Text after # is a comment. A setting left out is left as it is by apply.\n";
    int count = 0;
    for (const std::string& page : Pages())
    {
        profile << "\n# " << page << '\n';
        for (const Setting& setting : Settings())
        {
            if (setting.page != page || !setting.Writable())
                continue;
            const Reading& reading = run.Read(*setting.operation);
            if (!reading.Ok())
                continue;
            profile << setting.name << " = "
                    << Utf8(TextOf(setting, reading.values[static_cast<size_t>(setting.slot)]))
                    << '\n';
            ++count;
        }
    }
    if (run.Exit() != kExitDone)
    {
        run.Fail("no profile written: a part of the settings could not be read");
        return run.Exit();
    }
    if (file == "-")
    {
        run.Out() << profile.str() << std::flush;
        return run.Exit();
    }
    std::string text;
    for (char c : profile.str())
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string error;
    if (!WriteWhole(PathOf(file), text, error))
    {
        run.Fail("cannot write " + file + ": " + error, kExitUsage);
        return run.Exit();
    }
    if (run.Json())
        run.Print(Json{{"file", file}, {"settings", count}});
    else
        run.Out() << "Exported " << count << " settings to " << file << '\n';
    return run.Exit();
}

// The profile's bytes, from the file or, for "-", from standard input.
bool ReadProfileBytes(Run& run, const std::string& file, std::string& bytes)
{
    // Far more than any profile: a bigger file is no profile, and is not read whole.
    constexpr DWORD kMaxBytes = 16 * 1024 * 1024;
    if (file == "-")
    {
        std::ostringstream all;
        all << run.In().rdbuf();
        if (run.In().bad())
        {
            run.Fail("standard input could not be read; nothing sent", kExitUsage);
            return false;
        }
        bytes = all.str();
        return true;
    }
    const std::filesystem::path path = PathOf(file);
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
    {
        run.Fail(file + " is a folder, not a profile; nothing sent", kExitUsage);
        return false;
    }
    const HANDLE hFile = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        run.Fail("cannot read " + file + ": " + Utf8(AfxSystemMessage(::GetLastError())) +
                     "; nothing sent",
                 kExitUsage);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ::ReadFile(hFile, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0 &&
           bytes.size() <= kMaxBytes)
        bytes.append(buffer, got);
    const DWORD error = ::GetLastError();
    ::CloseHandle(hFile);
    if (!ok)
        run.Fail("reading " + file + " failed: " + Utf8(AfxSystemMessage(error)) + "; nothing sent",
                 kExitUsage);
    else if (bytes.size() > kMaxBytes)
        run.Fail(file + " is larger than " + std::to_string(kMaxBytes / 1024 / 1024) +
                     " MB: no profile; nothing sent",
                 kExitUsage);
    return ok && bytes.size() <= kMaxBytes;
}

// Every line of the profile, or nothing and the reason for each bad line.
bool ReadProfile(Run& run, const std::string& file, std::vector<Assignment>& assignments)
{
    std::string bytes;
    if (!ReadProfileBytes(run, file, bytes))
        return false;
    std::vector<std::string> errors;
    if (ParseProfile(bytes, file == "-" ? "standard input" : file, assignments, errors))
        return true;
    for (const std::string& error : errors)
        run.Fail(error, kExitUsage);
    run.Fail("nothing sent: the profile has errors", kExitUsage);
    return false;
}

std::string ValueText(const Setting& setting, std::optional<int> code)
{
    return code ? Utf8(TextOf(setting, *code)) : "?";
}

int Apply(Run& run, const std::string& file, bool bSave, bool bDryRun)
{
    std::vector<Assignment> assignments;
    if (!ReadProfile(run, file, assignments) || !run.Open())
        return run.Exit();
    const Transaction transaction = Change(run, assignments, bDryRun ? Mode::Compare : Mode::Send);

    bool bSaved = false;
    if (bSave && !bDryRun)
    {
        if (!transaction.AllAsWanted())
            run.Fail("not saved to flash: the device does not hold the whole profile");
        else if (SetFlashUpdate() != 1)
            run.Fail("SetFlashUpdate failed: the settings are not saved to flash",
                     transaction.Count(Status::Changed) > 0 ? kExitPartlyApplied
                                                            : kExitDeviceFailed);
        else
            bSaved = true;
    }

    if (run.Json())
    {
        run.Print(Json{{"file", file},
                       {"dry_run", bDryRun},
                       {"settings", OutcomesJson(transaction)},
                       {"clock_set", transaction.bClockSet},
                       {"saved", bSaved}});
        return run.Exit();
    }
    for (const Outcome& outcome : transaction.outcomes)
    {
        if (outcome.status == Status::Unchanged)
            continue;
        const Setting& setting = *outcome.assignment->setting;
        run.Out() << Padded(setting.name) << ValueText(setting, outcome.before) << " -> "
                  << ValueText(setting, outcome.assignment->code);
        if (outcome.status == Status::StillDifferent)
            run.Out() << "  still different: the device holds "
                      << ValueText(setting, outcome.found);
        else if (outcome.status != Status::Differs)
            run.Out() << "  " << StatusText(outcome.status);
        run.Out() << '\n';
    }
    PrintClockNote(run, transaction);
    const int nUnchanged = transaction.Count(Status::Unchanged);
    if (bDryRun)
    {
        run.Out() << transaction.Count(Status::Differs) << " to change, " << nUnchanged
                  << " already as in the profile (dry run: nothing sent).\n";
        return run.Exit();
    }
    run.Out() << transaction.Count(Status::Changed) << " changed, " << nUnchanged
              << " already as in the profile";
    for (Status status :
         {Status::Failed, Status::Restored, Status::StillDifferent, Status::NotSent})
        if (const int count = transaction.Count(status))
            run.Out() << ", " << count << ' ' << StatusText(status);
    run.Out() << ".\n";
    if (bSaved)
        run.Out() << "Saved to flash.\n";
    return run.Exit();
}

// Compares without sending: for a management agent's detection, the exit code alone tells
// whether the device holds the profile (0), differs from it (kExitDiffers) or could not tell.
int Check(Run& run, const std::string& file)
{
    std::vector<Assignment> assignments;
    if (!ReadProfile(run, file, assignments) || !run.Open())
        return run.Exit();
    const Transaction transaction = Change(run, assignments, Mode::Compare);
    if (run.Exit() != kExitDone)
        return run.Exit();
    const int nDiffer = transaction.Count(Status::Differs);
    if (nDiffer > 0)
        run.Differs();
    if (run.Json())
    {
        run.Print(Json{
            {"file", file}, {"matches", nDiffer == 0}, {"settings", OutcomesJson(transaction)}});
        return run.Exit();
    }
    for (const Outcome& outcome : transaction.outcomes)
        if (outcome.status == Status::Differs)
        {
            const Setting& setting = *outcome.assignment->setting;
            run.Out() << Padded(setting.name) << "device " << ValueText(setting, outcome.before)
                      << ", profile " << ValueText(setting, outcome.assignment->code) << '\n';
        }
    if (nDiffer == 0)
        run.Out() << "The device holds the profile: " << transaction.outcomes.size()
                  << " settings as in " << file << ".\n";
    else
        run.Out() << nDiffer << (nDiffer == 1 ? " differs, " : " differ, ")
                  << transaction.outcomes.size() - static_cast<size_t>(nDiffer)
                  << " as in the profile.\n";
    return run.Exit();
}

std::string SettingsHelp()
{
    std::ostringstream text;
    text << "Settings, by group (the window's pages). A value is given by the text the window\n"
            "shows (case and blanks do not matter) or by its code.\n";
    for (const std::string& page : Pages())
    {
        text << '\n' << page << ":\n";
        for (const Setting& setting : Settings())
        {
            if (setting.page != page)
                continue;
            text << "  " << Padded(setting.name) << setting.label;
            if (!setting.Writable())
                text << " (read only)\n";
            else
                text << '\n' << std::string(19, ' ') << AllowedValues(setting) << '\n';
        }
    }
    text << "\nSet together by the device (what is not named is sent as the device has it):\n"
            "  power_off_delay, delay_off_time, power_on_delay, delay_on_time\n"
            "  wakeup_hour, wakeup_minute, wakeup_second (this also sets the device clock to the\n"
            "  PC's time of day, as the window does)\n"
            "  gpo1, gpo2, gpo3, gpo4\n"
            "  wwan, wwan_wakeup\n"
            "  wifi_cn4, wifi_cn7\n";
    return text.str();
}
int Help(Run& run, CLI::App& app, const std::string& topic)
{
    // App::help would describe the help command itself, the one parsed.
    const auto helpOf = [&](CLI::App* command, const std::string& name)
    { return app.get_formatter()->make_help(command, name, CLI::AppFormatMode::Normal); };
    if (topic.empty())
        run.Out() << helpOf(&app, "quorvexctl");
    else if (topic == "settings")
        run.Out() << SettingsHelp();
    else
    {
        const std::vector<CLI::App*> commands =
            app.get_subcommands([&](CLI::App* command) { return command->get_name() == topic; });
        if (commands.empty())
            run.Fail("no command \"" + topic + "\"; \"quorvexctl help\" lists them", kExitUsage);
        else
            run.Out() << helpOf(commands.front(), "quorvexctl " + topic);
    }
    return run.Exit();
}
} // namespace

int RunQuorvexctl(const std::vector<std::string>& args, Console& console)
{
    CLI::App app{"The Quorvex vehicle computer's power-management MCU from a command line.\n"
                 "Results go to standard output, messages to standard error. One program uses\n"
                 "the device at a time: a command waits --wait seconds for another to finish.\n"
                 "Exit codes:\n"
                 "  0  done (check: the device holds the profile)\n"
                 "  1  the device refused or failed; nothing changed, or all was put back\n"
                 "  2  a wrong command line or profile; nothing sent\n"
                 "  3  changes are left on the device that could not be put back: the vehicle\n"
                 "     needs attention (each setting's status says which)\n"
                 "  4  no usable Quorvex.dll\n"
                 "  5  the device is in use by the window or another quorvexctl\n"
                 "  6  check: the device holds other values than the profile",
                 "quorvexctl"};
    app.require_subcommand(1);
    app.fallthrough();
    bool bJson = false;
    bool bQuiet = false;
    app.add_flag("--json", bJson, "Print one JSON document (one JSON line per sample or alarm)");
    app.add_flag("-q,--quiet", bQuiet, "Print no results, only messages");
    int nWaitSeconds = kDefaultWaitSeconds;
    app.add_option("--wait", nWaitSeconds,
                   "Seconds to wait for another program to finish with the device (default 5)")
        ->check(CLI::Range(0, 86400));
    app.footer("Run \"quorvexctl help COMMAND\" for a command, \"quorvexctl help settings\" for "
               "the settings.");

    CLI::App* help = app.add_subcommand("help", "Explain quorvexctl, a command, or the settings");
    std::string topic;
    help->add_option("COMMAND", topic, "A command, or \"settings\"");
    help->footer("Examples:\n  quorvexctl help set\n  quorvexctl help settings");

    CLI::App* info = app.add_subcommand("info", "Library, board and MCU versions, BIOS version");
    info->footer("Example:\n  quorvexctl info --json");

    CLI::App* get = app.add_subcommand("get", "Read every value, or the named groups and settings");
    std::vector<std::string> names;
    get->add_option("GROUP|SETTING", names,
                    "system1, system2, io, module, or a setting (see \"help settings\")");
    get->footer("Each value shows as the window shows it, then its code.\nExamples:\n"
                "  quorvexctl get\n  quorvexctl get io gps\n  quorvexctl get --json system2");

    CLI::App* set = app.add_subcommand("set", "Change settings; each changed group is read back");
    std::vector<std::string> assignments;
    set->add_option("SETTING=VALUE", assignments, "By the text the window shows or by the code")
        ->required();
    set->footer("Nothing is sent if any setting or value is wrong. Settings the device sets "
                "together\ngo in one operation, with the current values for those not named; "
                "each group\nis read back, and if one fails the groups already changed are put "
                "back.\n"
                "Examples:\n  quorvexctl set gpo1=High gpo3=High\n"
                "  quorvexctl set \"delay_off_time=5 Mins\" power_off_delay=Enable\n"
                "  quorvexctl set voltage_level=2 gps=0");

    CLI::App* defaults = app.add_subcommand("defaults", "\"Load Default\": factory settings");
    defaults->footer("Example:\n  quorvexctl defaults");
    CLI::App* save =
        app.add_subcommand("save", "\"Save\": the device writes its settings to flash");
    save->footer("Example:\n  quorvexctl save");

    CLI::App* watch =
        app.add_subcommand("watch", "Ignition, input voltage and inputs, time-stamped");
    int nInterval = 1000;
    int nCount = 0;
    bool bCsv = false;
    watch->add_option("--interval", nInterval, "Milliseconds between samples (default 1000)")
        ->check(CLI::Range(10, 3600000));
    watch->add_option("--count", nCount, "Stop after this many samples (default: Ctrl+C)")
        ->check(CLI::Range(1, 1000000000));
    watch->add_flag("--csv", bCsv, "Comma-separated: codes, the voltage in millivolts");
    watch->footer("Examples:\n  quorvexctl watch --interval 200\n"
                  "  quorvexctl watch --count 60 --csv > supply.csv");

    CLI::App* events = app.add_subcommand("events", "Print each alarm of the device as it comes");
    int nSeconds = 0;
    events->add_option("--for", nSeconds, "Stop after this many seconds (default: Ctrl+C)")
        ->check(CLI::Range(1, 31536000));
    events->footer("Lines read as the window's Event log. Ctrl+C ends it.\nExamples:\n"
                   "  quorvexctl events\n  quorvexctl events --for 3600 --json >> alarms.jsonl");

    CLI::App* exportCommand = app.add_subcommand("export", "Write the settings to a profile");
    std::string file;
    exportCommand->add_option("FILE", file, "The profile to write; - for standard output")
        ->required();
    exportCommand->footer(
        "A profile is plain text: a first line naming its format, then one \"setting = value\"\n"
        "line each; # starts a comment. The file is replaced only once the new one is whole.\n"
        "Examples:\n  quorvexctl export vehicle.txt\n  quorvexctl export - | more");

    CLI::App* apply = app.add_subcommand("apply", "Make the device's settings those of a profile");
    bool bSave = false;
    bool bDryRun = false;
    apply->add_option("FILE", file, "The profile to apply; - for standard input")->required();
    apply->add_flag("--save", bSave, "Then write the settings to flash");
    apply->add_flag("--dry-run", bDryRun, "Only show what would change; send nothing");
    apply->footer(
        "The whole profile is checked first: if a line is wrong nothing is sent. Then every\n"
        "group it names is read (if one cannot be, nothing is sent), and the groups that differ\n"
        "are sent in a fixed order, each read back at once. On the first refusal or difference\n"
        "it stops and puts back every group it changed. Each setting ends with one status:\n"
        "unchanged, changed, failed, not sent, restored or still different. Setting the wake-up\n"
        "time also sets the device clock, which is not undone. --save writes to flash only when\n"
        "the device then holds the whole profile.\nExamples:\n"
        "  quorvexctl apply vehicle.txt --dry-run\n"
        "  quorvexctl apply vehicle.txt --save -q\n"
        "  quorvexctl export - | quorvexctl apply -");

    CLI::App* check =
        app.add_subcommand("check", "Compare the device with a profile; send nothing");
    check->add_option("FILE", file, "The profile to compare with; - for standard input")
        ->required();
    check->footer("Exit code 0: the device holds the profile; 6: it differs (each difference is\n"
                  "printed); any other: it could not be told.\nExample:\n"
                  "  quorvexctl check fleet.txt -q");

    // CLI11 would only say that a command is missing.
    const auto command = std::find_if(
        args.begin(), args.end(), [](const std::string& arg) { return arg.rfind('-', 0) != 0; });
    if (command != args.end() &&
        app.get_subcommands([&](CLI::App* known) { return known->get_name() == *command; }).empty())
    {
        console.err << "quorvexctl: unknown command \"" << *command
                    << "\"; \"quorvexctl help\" lists them" << std::endl;
        return kExitUsage;
    }
    try
    {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    }
    catch (const CLI::ParseError& error)
    {
        const int code = app.exit(error, console.out, console.err);
        return code == 0 ? kExitDone : kExitUsage;
    }

    Run run(console, bJson, bQuiet, nWaitSeconds);
    const auto runCommand = [&]
    {
        if (help->parsed())
        {
            run.PrintOwnOutput();
            return Help(run, app, topic);
        }
        if (info->parsed())
            return Info(run);
        if (get->parsed())
            return Get(run, names);
        if (set->parsed())
            return Set(run, assignments);
        if (defaults->parsed())
            return Simple(run, SetLoadDefault, "SetLoadDefault", "Factory defaults loaded.");
        if (save->parsed())
            return Simple(run, SetFlashUpdate, "SetFlashUpdate", "Settings saved to flash.");
        if (watch->parsed())
        {
            if (bJson && bCsv)
            {
                run.Fail("--csv and --json exclude each other", kExitUsage);
                return run.Exit();
            }
            run.PrintOwnOutput();
            return Watch(run, static_cast<DWORD>(nInterval), nCount, bCsv);
        }
        if (events->parsed())
        {
            run.PrintOwnOutput();
            return Events(run, nSeconds);
        }
        if (exportCommand->parsed())
            return Export(run, file);
        if (check->parsed())
            return Check(run, file);
        return Apply(run, file, bSave, bDryRun);
    };
    const int code = runCommand();
    // One JSON document whatever happened, for a script that reads nothing else.
    if (run.Json() && !run.Printed() && (!run.OwnOutput() || run.Exit() != kExitDone))
        run.Print(nlohmann::ordered_json::object());
    return code;
}
