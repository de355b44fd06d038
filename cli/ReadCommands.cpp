// The commands that only read: info, get, watch and events.
#include <algorithm>
#include <iterator>

#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "device/PcClock.h"
#include "device/Quorvex.h"

namespace
{
// The same values are collected twice, into a JSON document and into a block of text, and only one
// of the two is printed at the end.
int Info(Session& session)
{
    if (!session.Open())
        return session.Exit();
    int major = 0;
    int minor = 0;
    Get_DLL_Version(&major, &minor); // answers before any connection; its result says nothing
    Json document;
    std::ostringstream text;
    // show records one value under its JSON key and as a padded text line, so both forms stay in
    // step.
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
        const char* getName;
        int (*get)(int*);
        bool bLetter; // shown as the board's letter, with the code beside it
    };
    // Each entry names the output key, the library function to name in an error, and the getter;
    // the getters report success by returning 1.
    const Version versions[] = {{"board", "GetHWVersion", GetHWVersion, true},
                                {"mcu_dtp", "GetDTPVersion", GetDTPVersion, false},
                                {"mcu_bl", "GetBLVersion", GetBLVersion, false}};
    for (const Version& version : versions)
    {
        int value = 0;
        // A failing getter is reported by name and its value shows as unknown, and the loop goes
        // on so one failure does not hide the other versions.
        if (version.get(&value) != 1)
        {
            session.CallFailed(version.getName);
            show(version.name, UnknownJson(), "?");
            continue;
        }
        // The board code is shown as its letter from BoardLetter, with the code in parentheses in
        // text; the other versions are plain decimal numbers.
        const std::string shown =
            version.bLetter ? Utf8(std::wstring(1, BoardLetter(value))) : std::to_string(value);
        show(version.name, Json{{"text", shown}, {"code", value}},
             version.bLetter ? shown + "  (" + std::to_string(value) + ")" : shown);
    }
    // ShowSettings adds to the document in JSON mode but prints directly in text mode, so text
    // mode writes the version block first to keep the lines in order.
    if (session.AsJson())
    {
        ShowSettings(session, {FindSetting("mcu_version"), FindSetting("bios_version")}, document);
        session.Print(document);
    }
    else
    {
        session.Data() << text.str();
        ShowSettings(session, {FindSetting("mcu_version"), FindSetting("bios_version")}, document);
    }
    return session.Exit();
}

// Names may be groups (the help pages) or settings; both feed one list that keeps first-seen order
// and drops duplicates, so naming a group and then one of its settings lists that setting once.
int Get(Session& session, const std::vector<std::string>& names)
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
        // A name that matches a page is taken as a group before it is looked up as a setting.
        if (std::find(pages.begin(), pages.end(), name) != pages.end())
        {
            for (const Setting& setting : Settings())
                if (setting.page == name)
                    add(&setting);
        }
        else if (const Setting* setting = FindSetting(name))
            add(setting);
        else
            session.Fail("unknown group or setting \"" + name + "\"; groups: " + PageList() +
                             " (quorvexctl help settings lists the settings)",
                         kExitUsage);
    }
    // Every unknown name is reported before stopping, so one run lists all the bad names, and the
    // device is never opened then.
    if (session.Exit() != kExitDone)
        return session.Exit();
    // No names means every setting; this is decided after the check, which has nothing to reject
    // then.
    if (names.empty())
        for (const Setting& setting : Settings())
            add(&setting);

    if (!session.Open())
        return session.Exit();
    Json document = Json::object();
    ShowSettings(session, settings, document);
    // In text mode ShowSettings has already printed the lines, so only JSON gets the policy values
    // added beside the device's values.
    if (!session.AsJson())
        return session.Exit();
    // What the administrator set, beside what the device holds.
    for (const PolicyValue& value : session.Policy().values)
        if (document.contains(value.setting->name))
            document[value.setting->name]["policy"] = CodeJson(*value.setting, value.code);
    session.Print(document);
    return session.Exit();
}

// One sample per interval: the cached readings are dropped, each group is read once, and one line
// is written as JSON, CSV or text.
int Watch(Session& session, DWORD nInterval, int nCount, bool bCsv)
{
    // A device gone is said once, not with a line of "?" each interval for ever.
    constexpr int kFailedSamplesToStop = 10;
    if (!session.Open())
        return session.Exit();
    const char* const names[] = {"ignition", "input_voltage", "gpi1", "gpi2",
                                 "gpi3",     "gpi4",          "gpi5"};
    std::vector<const Setting*> settings(std::size(names));
    // The order of names sets the column order, which must match the CSV header below.
    std::transform(std::begin(names), std::end(names), settings.begin(), FindSetting);

    if (bCsv)
        session.Data() << "time,ignition,input_voltage_mv,gpi1,gpi2,gpi3,gpi4,gpi5\n";
    int nFailedInARow = 0;
    for (int n = 1;; ++n)
    {
        SYSTEMTIME now = {};
        PcLocalTime(&now);
        Json sample{{"time", TimeText(now, true)}};
        std::string line = TimeText(now, false);
        std::string csv = TimeText(now, true);
        // The character at index 10 of the full time text becomes a space for the CSV time column.
        csv[10] = ' ';
        // Read keeps a reading for the whole session, so without Forget every sample would repeat
        // the first values.
        for (const Setting* setting : settings)
            session.Forget(*setting->group);
        bool bFailed = false;
        for (const Setting* setting : settings)
        {
            // Failures are not reported each time; they show as "?" or an empty CSV field, and the
            // streak check below reports them once.
            const Reading& reading = session.Read(*setting->group, false);
            const int code = reading.values[static_cast<size_t>(setting->slot)];
            // A sample counts as failed if any of its groups failed.
            bFailed = bFailed || !reading.Ok();
            sample[setting->name] = ReadingJson(*setting, reading);
            line += "  " + std::string(setting->name) + " " +
                    (reading.Ok() ? Utf8(TextOf(*setting, code)) : "?");
            csv += "," + (reading.Ok() ? std::to_string(code) : "");
        }
        // JSON wins over CSV here; the two together were already refused in watch's callback.
        session.Data() << (session.AsJson() ? Dump(sample) : bCsv ? csv : line) << '\n';
        // Its reader gone (a closed pipe, a full disk): the device is let go at once.
        if (!session.Flush())
            break;
        // Any sample that is read fully resets the streak: nine failures, one good sample and nine
        // more never stop the watch, while ten failures in a row do.
        nFailedInARow = bFailed ? nFailedInARow + 1 : 0;
        if (nFailedInARow == kFailedSamplesToStop)
        {
            session.Fail("the device did not answer " + std::to_string(kFailedSamplesToStop) +
                         " samples in a row; watch ends");
            break;
        }
        // nCount is 0 only when --count was not given, since its validator starts at 1; 0 means no
        // limit.
        if (nCount > 0 && n >= nCount)
            break;
        // A true result from Wait ends the loop; the wait comes after the checks, so the last
        // sample of a --count run is not followed by a needless interval.
        if (session.Wait(nInterval))
            break;
    }
    return session.Exit();
}

// The alarm callback has no context of its own; it finds its output here. Guarded by
// s_eventLock, as the library calls it on a thread of its own, maybe after the command ends.
SRWLOCK s_eventLock = SRWLOCK_INIT;
// Null when no command takes alarms; PrintAlarms then neither records nor prints.
std::ostream* s_pEventOut = nullptr;
bool s_bEventJson = false;
// Set by the callback thread and read by Events through AlarmOutputLost, which ends the command.
bool s_bEventOutputLost = false; // a write failed: the reader has gone

// The bits are cut to a BYTE, and one line is written for each kAlarmTexts entry whose mask is
// set, so two set bits give two lines with the same time; the static AlarmEvents is built on the
// first alarm.
void PrintAlarms(int alarmBits)
{
    static AlarmEvents alarmEvents(DeviceUser::Quorvexctl);
    SYSTEMTIME now = {};
    PcLocalTime(&now);
    ::AcquireSRWLockExclusive(&s_eventLock);
    // The check is made under the lock, so once SetAlarmOutput(nullptr) has run, a late alarm is
    // neither recorded nor printed.
    if (s_pEventOut)
        alarmEvents.Alarm(static_cast<BYTE>(alarmBits));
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
            // The stream's failure state persists, and the flag only becomes true; it is cleared
            // again only by SetAlarmOutput.
            s_bEventOutputLost = s_bEventOutputLost || !*s_pEventOut;
        }
    ::ReleaseSRWLockExclusive(&s_eventLock);
}

void SetAlarmOutput(std::ostream* pOut, bool bJson)
{
    ::AcquireSRWLockExclusive(&s_eventLock);
    s_pEventOut = pOut;
    s_bEventJson = bJson;
    s_bEventOutputLost = false;
    ::ReleaseSRWLockExclusive(&s_eventLock);
}

bool AlarmOutputLost()
{
    ::AcquireSRWLockShared(&s_eventLock);
    const bool bLost = s_bEventOutputLost;
    ::ReleaseSRWLockShared(&s_eventLock);
    return bLost;
}

// Until Ctrl+C or nSeconds (0: without end), asking the device now and then whether it is still
// there: alarms alone would never tell that it has gone.
int Events(Session& session, long long nSeconds)
{
    constexpr DWORD kCheckMs = 1000;
    // Load and Take are used instead of Open because the callback must be registered after the
    // device is taken and before it connects.
    if (!session.Load() || !session.Take())
        return session.Exit();
    // The output is set before registration, so an alarm arriving at once finds somewhere to go.
    SetAlarmOutput(&session.Data(), session.AsJson());
    // As in the window: registered before the connection opens, so no alarm is missed.
    RegisterSystemAlarmCallBackFunction(PrintAlarms);
    // If Connect fails the loop is skipped, but the output is still cleared below.
    if (session.Connect())
        for (long long left = nSeconds * 1000; nSeconds == 0 || left > 0; left -= kCheckMs)
        {
            const DWORD slice =
                nSeconds == 0 ? kCheckMs : static_cast<DWORD>(std::min<long long>(left, kCheckMs));
            if (session.Wait(slice) || AlarmOutputLost())
                break;
            // The ignition value is ignored: the call only tests that the device still answers.
            int on = 0;
            if (GetIgnitionStatus(&on) != 1)
            {
                session.Fail(
                    "the device stopped answering (GetIgnitionStatus failed); events ends");
                break;
            }
        }
    // The registration cannot be withdrawn: later alarms find no output and are dropped.
    SetAlarmOutput(nullptr, false);
    session.Flush();
    return session.Exit();
}

} // namespace

// The callbacks only store a command in chosen, and RunQuorvexctl runs it after parsing, so chosen
// must outlive the parse; option values are kept in shared pointers that the stored commands
// capture.
void AddReadCommands(CLI::App& app, Command& chosen)
{
    CLI::App* info = app.add_subcommand("info", "Library, board and MCU versions, BIOS version");
    info->footer("Example:\n  quorvexctl info --json");
    info->callback([&chosen] { chosen = Info; });

    CLI::App* get = app.add_subcommand("get", "Read every value, or the named groups and settings");
    // The option fills the vector during the parse, and the command reads it later through its own
    // copy of the pointer.
    auto names = std::make_shared<std::vector<std::string>>();
    get->add_option("GROUP|SETTING", *names, PageList() + ", or a setting (see \"help settings\")");
    get->footer("Each value shows as the window shows it, then its code.\nExamples:\n"
                "  quorvexctl get\n  quorvexctl get io gps\n  quorvexctl get --json system2");
    get->callback([&chosen, names]
                  { chosen = [names](Session& session) { return Get(session, *names); }; });

    CLI::App* watch =
        app.add_subcommand("watch", "Ignition, input voltage and inputs, time-stamped");
    struct WatchOptions
    {
        int nInterval = 1000;
        int nCount = 0;
        bool bCsv = false;
    };
    auto options = std::make_shared<WatchOptions>();
    watch
        ->add_option("--interval", options->nInterval,
                     "Milliseconds between samples (default 1000)")
        ->transform(Decimal(10, 3600000));
    watch->add_option("--count", options->nCount, "Stop after this many samples (default: Ctrl+C)")
        ->transform(Decimal(1, 1000000000));
    watch->add_flag("--csv", options->bCsv, "Comma-separated: codes, the voltage in millivolts");
    watch->footer("Examples:\n  quorvexctl watch --interval 200\n"
                  "  quorvexctl watch --count 60 --csv > supply.csv");
    watch->callback(
        [&chosen, options]
        {
            chosen = [options](Session& session)
            {
                // This is checked when the command runs, because only the session knows whether
                // --json was given.
                if (session.AsJson() && options->bCsv)
                {
                    session.Fail("--csv and --json exclude each other", kExitUsage);
                    return session.Exit();
                }
                session.PrintOwnOutput();
                return Watch(session, static_cast<DWORD>(options->nInterval), options->nCount,
                             options->bCsv);
            };
        });

    CLI::App* events = app.add_subcommand("events", "Print each alarm of the device as it comes");
    // The default of 0 makes Events run without end; a given --for must be 1 to 31536000 seconds.
    auto nSeconds = std::make_shared<long long>(0);
    events->add_option("--for", *nSeconds, "Stop after this many seconds (default: Ctrl+C)")
        ->transform(Decimal(1, 31536000));
    events->footer("Lines read as the window's Event log. Ctrl+C ends it.\nExamples:\n"
                   "  quorvexctl events\n  quorvexctl events --for 3600 --json >> alarms.jsonl");
    events->callback(
        [&chosen, nSeconds]
        {
            chosen = [nSeconds](Session& session)
            {
                session.PrintOwnOutput();
                return Events(session, *nSeconds);
            };
        });
}
