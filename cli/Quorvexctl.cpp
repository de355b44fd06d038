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
#include "device/Quorvex.h"
#include "platform/Services.h"

namespace
{
using Json = nlohmann::ordered_json;

struct Reading
{
    int result = 0;
    std::vector<int> values;
    bool Ok() const { return result == 1; }
};

// One setting given a value, on the command line or on a profile line.
struct Assignment
{
    const Setting* setting;
    int code;
    int line; // in the profile; 0 on the command line
};

std::string Dump(const Json& json, int indent = -1)
{
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// What one command shares: where results and messages go, the device connection, the reads made
// so far and the exit code.
class Run
{
public:
    Run(Console& console, bool bJson, bool bQuiet)
        : m_console(console), m_bJson(bJson), m_bQuiet(bQuiet), m_null(nullptr)
    {
    }
    ~Run()
    {
        if (m_bConnected)
            Disconnect();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool Json() const { return m_bJson; }
    int Exit() const { return m_exit; }
    std::ostream& Out() { return m_bQuiet ? m_null : m_console.out; }
    bool Wait(DWORD nMilliseconds) { return m_console.wait(nMilliseconds); }

    void Fail(const std::string& message, int code = kExitDeviceFailed)
    {
        m_console.err << "quorvexctl: " << message << std::endl;
        m_exit = std::max(m_exit, code);
    }

    bool Load()
    {
        if (m_console.loadLibrary())
            return true;
        m_exit = kExitUsage;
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

    bool Open() { return Load() && Connect(); }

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
    std::ostream m_null; // no buffer: what goes in is dropped
    bool m_bConnected = false;
    int m_exit = kExitDone;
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

// The assignment, or why it is refused.
std::optional<std::string> Resolve(const std::string& name, const std::string& value,
                                   const std::vector<Assignment>& earlier, Assignment& assignment)
{
    const Setting* setting = FindSetting(name);
    if (!setting)
        return "unknown setting \"" + name + "\" (quorvexctl help settings lists them)";
    if (!setting->Writable())
        return std::string(setting->name) + " is read only";
    const auto other =
        std::find_if(earlier.begin(), earlier.end(),
                     [&](const Assignment& assignment) { return assignment.setting == setting; });
    if (other != earlier.end())
        return std::string(setting->name) + " is given twice" +
               (other->line ? " (first on line " + std::to_string(other->line) + ")" : "");
    const std::optional<int> code = ParseValue(*setting, value);
    if (!code)
        return std::string(setting->name) + ": \"" + value +
               "\" is not allowed; allowed values: " + AllowedValues(*setting);
    assignment = {setting, *code, 0};
    return std::nullopt;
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
        run.Out() << Dump(document, 2) << '\n';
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
        run.Out() << Dump(document, 2) << '\n';
    return run.Exit();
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
                ? std::optional<std::string>("\"" + argument + "\" is not SETTING=VALUE")
                : Resolve(Trim(argument.substr(0, equals)), Trim(argument.substr(equals + 1)),
                          assignments, assignment);
        if (error)
            run.Fail(*error, kExitUsage);
        else
            assignments.push_back(assignment);
    }
    if (run.Exit() != kExitDone || !run.Open())
        return run.Exit();

    Json document = Json::object();
    for (const Operation* operation : OperationsOf(assignments))
    {
        // The device sets the whole group at once: what the command line leaves out is sent as
        // the device has it now.
        std::vector<int> values(static_cast<size_t>(operation->count), 0);
        std::vector<bool> given(values.size(), false);
        for (const Assignment& assignment : assignments)
            if (assignment.setting->operation == operation)
            {
                values[static_cast<size_t>(assignment.setting->slot)] = assignment.code;
                given[static_cast<size_t>(assignment.setting->slot)] = true;
            }
        if (std::find(given.begin(), given.end(), false) != given.end())
        {
            const Reading& current = run.Read(*operation);
            if (!current.Ok())
            {
                run.Fail("nothing sent for " + NamesOf(assignments, *operation));
                continue;
            }
            for (size_t i = 0; i < values.size(); ++i)
                if (!given[i])
                    values[i] = current.values[i];
        }
        if (const char* failed = operation->set(values.data()))
        {
            run.Fail(std::string(failed) + " failed; not set: " + NamesOf(assignments, *operation));
            continue;
        }
        run.Forget(*operation);
        ShowSettings(run, SettingsOf(*operation), document);
    }
    if (run.Json())
        run.Out() << Dump(document, 2) << '\n';
    return run.Exit();
}

int Simple(Run& run, int (*operation)(), const char* name, const char* done)
{
    if (!run.Open())
        return run.Exit();
    const bool ok = operation() == 1;
    if (!ok)
        run.Fail(std::string(name) + " failed");
    if (run.Json())
        run.Out() << Dump(Json{{"operation", name}, {"ok", ok}}, 2) << '\n';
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
    if (!run.Load())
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

int Export(Run& run, const std::string& file)
{
    if (!run.Open())
        return run.Exit();
    std::ostringstream profile;
    const std::optional<std::wstring> bios = ReadBiosVersion();
    SYSTEMTIME now = {};
    AfxGetLocalTime(&now);
    profile
        << "# Quorvex settings profile, exported by quorvexctl on " << TimeText(now, false)
        << "\n# from the device with BIOS " << (bios ? Utf8(*bios) : "unknown") << ".\n"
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
    std::ofstream stream(PathOf(file));
    stream << profile.str();
    stream.close();
    if (!stream)
    {
        run.Fail("cannot write " + file, kExitUsage);
        return run.Exit();
    }
    if (run.Json())
        run.Out() << Dump(Json{{"file", file}, {"settings", count}}, 2) << '\n';
    else
        run.Out() << "Exported " << count << " settings to " << file << '\n';
    return run.Exit();
}

// Every line of the profile, or nothing and the reason for each bad line.
bool ReadProfile(Run& run, const std::string& file, std::vector<Assignment>& assignments)
{
    std::ifstream stream(PathOf(file));
    if (!stream)
    {
        run.Fail("cannot read " + file, kExitUsage);
        return false;
    }
    std::string text;
    int number = 0;
    bool ok = true;
    while (std::getline(stream, text))
    {
        ++number;
        const std::string line = Trim(text.substr(0, text.find('#')));
        if (line.empty())
            continue;
        const size_t equals = line.find('=');
        Assignment assignment{};
        const std::optional<std::string> error =
            equals == std::string::npos
                ? std::optional<std::string>("\"" + line + "\" is not setting = value")
                : Resolve(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), assignments,
                          assignment);
        if (error)
        {
            run.Fail(file + ":" + std::to_string(number) + ": " + *error, kExitUsage);
            ok = false;
            continue;
        }
        assignment.line = number;
        assignments.push_back(assignment);
    }
    if (!ok)
        run.Fail("nothing sent: the profile has errors", kExitUsage);
    return ok;
}

int Apply(Run& run, const std::string& file, bool bSave, bool bDryRun)
{
    std::vector<Assignment> assignments;
    if (!ReadProfile(run, file, assignments) || !run.Open())
        return run.Exit();

    Json changes = Json::array();
    Json remaining = Json::array();
    int nUnchanged = 0;
    std::ostringstream text;
    for (const Operation* operation : OperationsOf(assignments))
    {
        const Reading current = run.Read(*operation);
        if (!current.Ok())
        {
            run.Fail("nothing sent for " + NamesOf(assignments, *operation));
            continue;
        }
        // Only a group with a difference is sent, and then whole, as the device sets it.
        std::vector<int> values = current.values;
        for (const Assignment& assignment : assignments)
        {
            if (assignment.setting->operation != operation)
                continue;
            const Setting& setting = *assignment.setting;
            const int before = current.values[static_cast<size_t>(setting.slot)];
            if (before == assignment.code)
            {
                ++nUnchanged;
                continue;
            }
            values[static_cast<size_t>(setting.slot)] = assignment.code;
            changes.push_back(Json{{"setting", setting.name},
                                   {"from", CodeJson(setting, before)},
                                   {"to", CodeJson(setting, assignment.code)}});
            text << Padded(setting.name) << Utf8(TextOf(setting, before)) << " -> "
                 << Utf8(TextOf(setting, assignment.code)) << '\n';
        }
        if (values == current.values || bDryRun)
            continue;
        if (const char* failed = operation->set(values.data()))
        {
            run.Fail(std::string(failed) + " failed; not set: " + NamesOf(assignments, *operation));
            continue;
        }
        run.Forget(*operation);
        const Reading& after = run.Read(*operation);
        for (const Assignment& assignment : assignments)
        {
            const Setting& setting = *assignment.setting;
            if (setting.operation != operation || !after.Ok() ||
                after.values[static_cast<size_t>(setting.slot)] == assignment.code)
                continue;
            const int now = after.values[static_cast<size_t>(setting.slot)];
            remaining.push_back(Json{{"setting", setting.name},
                                     {"wanted", CodeJson(setting, assignment.code)},
                                     {"device", CodeJson(setting, now)}});
            run.Fail(std::string(setting.name) + " is " + Utf8(TextOf(setting, now)) +
                     " on the device, not " + Utf8(TextOf(setting, assignment.code)));
        }
    }

    bool bSaved = false;
    if (bSave && !bDryRun)
    {
        if (run.Exit() != kExitDone)
            run.Fail("not saved to flash: the device does not hold the whole profile");
        else if (SetFlashUpdate() != 1)
            run.Fail("SetFlashUpdate failed: the settings are not saved to flash");
        else
            bSaved = true;
    }

    if (run.Json())
    {
        run.Out() << Dump(Json{{"file", file},
                               {"dry_run", bDryRun},
                               {"changed", changes},
                               {"unchanged", nUnchanged},
                               {"remaining", remaining},
                               {"saved", bSaved}},
                          2)
                  << '\n';
        return run.Exit();
    }
    run.Out() << text.str() << changes.size() << (bDryRun ? " to change, " : " changed, ")
              << nUnchanged << " already as in the profile"
              << (bDryRun ? " (dry run: nothing sent)." : ".") << '\n';
    if (bSaved)
        run.Out() << "Saved to flash.\n";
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
} // namespace

int RunQuorvexctl(const std::vector<std::string>& args, Console& console)
{
    CLI::App app{"The Quorvex vehicle computer's power-management MCU from a command line.\n"
                 "Results go to standard output, messages to standard error. Exit code 0: done;\n"
                 "1: the device refused or failed an operation; 2: a wrong command line or\n"
                 "profile, or no usable Quorvex.dll.",
                 "quorvexctl"};
    app.require_subcommand(1);
    app.fallthrough();
    bool bJson = false;
    bool bQuiet = false;
    app.add_flag("--json", bJson, "Print one JSON document (one JSON line per sample or alarm)");
    app.add_flag("-q,--quiet", bQuiet, "Print no results, only messages");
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
                "together\ngo in one operation, with the current values for those not named.\n"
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
    exportCommand->add_option("FILE", file, "The profile to write")->required();
    exportCommand->footer("A profile is plain text: one \"setting = value\" line each, # starts a "
                          "comment.\nExample:\n  quorvexctl export vehicle.txt");

    CLI::App* apply = app.add_subcommand("apply", "Make the device's settings those of a profile");
    bool bSave = false;
    bool bDryRun = false;
    apply->add_option("FILE", file, "The profile to apply")->required();
    apply->add_flag("--save", bSave, "Then write the settings to flash");
    apply->add_flag("--dry-run", bDryRun, "Only show what would change; send nothing");
    apply->footer("The whole profile is checked first: if a line is wrong nothing is sent. Only\n"
                  "what differs from the device is sent; each changed group is read back and\n"
                  "any difference left is reported. --save writes to flash only when the\n"
                  "device then holds the whole profile.\nExamples:\n"
                  "  quorvexctl apply vehicle.txt --dry-run\n"
                  "  quorvexctl apply vehicle.txt --save -q");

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

    Run run(console, bJson, bQuiet);
    if (help->parsed())
    {
        // App::help would describe the help command itself, the one parsed.
        const auto helpOf = [&](CLI::App* command, const std::string& name)
        { return app.get_formatter()->make_help(command, name, CLI::AppFormatMode::Normal); };
        if (topic.empty())
            console.out << helpOf(&app, "quorvexctl");
        else if (topic == "settings")
            console.out << SettingsHelp();
        else
        {
            const std::vector<CLI::App*> commands = app.get_subcommands(
                [&](CLI::App* command) { return command->get_name() == topic; });
            if (commands.empty())
                run.Fail("no command \"" + topic + "\"; \"quorvexctl help\" lists them",
                         kExitUsage);
            else
                console.out << helpOf(commands.front(), "quorvexctl " + topic);
        }
        return run.Exit();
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
        return Watch(run, static_cast<DWORD>(nInterval), nCount, bCsv);
    }
    if (events->parsed())
        return Events(run, nSeconds);
    if (exportCommand->parsed())
        return Export(run, file);
    return Apply(run, file, bSave, bDryRun);
}
