// The commands that change the device: set, defaults and save.
#include <algorithm>

#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "cli/Transaction.h"

namespace
{
// Checks the administrator's policy first, then parses every argument before opening the device;
// each bad argument is reported with the usage exit code, so one bad argument stops the command
// before anything is sent.
int Set(Session& session, const std::vector<std::string>& arguments)
{
    if (!session.MayChange())
        return session.Exit();
    // Called before Open, so a failure while loading, taking or connecting also goes to the event
    // log.
    session.Changing();
    std::vector<Assignment> assignments;
    for (const std::string& argument : arguments)
    {
        // The first '=' splits the argument: "a=b=c" gives the setting "a" and the value "b=c",
        // each trimmed.
        const size_t equals = argument.find('=');
        Assignment assignment{};
        // Resolve also gets the assignments accepted so far, along with the name and value text.
        const std::optional<std::string> error =
            equals == std::string::npos
                ? std::optional<std::string>("\"" + Shown(argument) + "\" is not SETTING=VALUE")
                : Resolve(std::string(Trimmed(std::string_view(argument).substr(0, equals))),
                          std::string(Trimmed(std::string_view(argument).substr(equals + 1))),
                          assignments, assignment);
        if (error)
            session.Fail(*error, kExitUsage);
        else
            assignments.push_back(assignment);
    }
    // A usage failure leaves Exit other than kExitDone, so the device is never opened; Open
    // answers from its first call if called again.
    if (session.Exit() != kExitDone || !session.Open())
        return session.Exit();

    // The transaction is reported to the event log before being printed, whichever output form is
    // chosen.
    const Transaction transaction = Change(session, assignments, Mode::Send);
    ReportChange(session, transaction);
    if (session.AsJson())
        session.Print(
            Json{{"settings", OutcomesJson(transaction)}, {"clock_set", transaction.bClockSet}});
    else
    {
        PrintOutcomes(session, transaction);
        PrintClockNote(session, transaction);
        PrintSummary(session, transaction, "already so");
    }
    return session.Exit();
}

// Factory defaults were taken by the device, then the user stopped the command: every group goes
// back to what the record holds.
void PutBackDefaults(Session& session, const std::vector<GroupValues>& before)
{
    // The interrupted exit code is set first; SayNotPutBack below replaces it with the
    // partly-applied code if some group stays different.
    session.Fail("interrupted: the settings the factory defaults changed are put back",
                 kExitInterrupted);
    std::string names;
    // Every setting of a group that is still different is named, not just the ones the defaults
    // touched.
    for (const auto& group : PutGroupsBack(before))
        if (group.outcome == group.StillDifferent)
            for (const Setting* setting : SettingsOf(*group.group))
                names += (names.empty() ? "" : ", ") + std::string(setting->name);
    // Everything went back: the exit stays interrupted and the device is not marked as changed.
    if (names.empty())
        return;
    session.Changed();
    SayNotPutBack(session, names);
}

// Runs one device call that changes the device; only an action flagged bChangesEverySetting gets a
// record and can be put back, so a save is never undone.
int Simple(Session& session, const DeviceAction& action, const char* done)
{
    const char* name = action.call.name;
    if (!session.MayChange())
        return session.Exit();
    session.Changing();
    if (!session.Open())
        return session.Exit();
    // Factory defaults change every group at once: if the process dies while the device takes
    // them, the record lets the next program put back what was there; if the user stops it, this
    // one does.
    const bool bDefaults = action.bChangesEverySetting;
    ChangeRecord record;
    std::vector<GroupValues> before;
    if (bDefaults)
    {
        // Each group of a writable setting is read once; a failed read leaves the group out of
        // before and is said by Read, which the Exit check below relies on.
        for (const Setting& setting : Settings())
            if (setting.Writable() && std::none_of(before.begin(), before.end(),
                                                   [&](const GroupValues& group)
                                                   { return group.group == setting.group; }))
                if (const Reading& reading = session.Read(*setting.group); reading.Ok())
                    before.push_back({setting.group, reading.values});
        std::string error;
        if (session.Exit() != kExitDone)
            session.Fail("nothing sent: the device's settings could not all be read");
        else if (!record.Write(session.Command().c_str(), before, error))
            session.Fail("nothing sent: " + error);
    }
    // The stop is honoured only before the call; once sent, only the defaults are undone.
    if (session.Exit() == kExitDone && session.Interrupted())
        session.Fail("interrupted: nothing sent", kExitInterrupted);
    const bool bSending = session.Exit() == kExitDone;
    // The call counts as done only when it returns 1.
    const bool ok = bSending && action.send() == 1;
    if (bSending && !ok)
        session.CallFailed(name);
    const bool bPutBack = ok && bDefaults && session.Interrupted();
    if (bPutBack)
        PutBackDefaults(session, before);
    else if (ok)
    {
        session.Changed();
        session.ChangeComplete();
    }
    // Removed on every path: after a put-back, a success, a failure or nothing sent.
    record.Remove();
    // An event is written only when the call was actually made.
    if (bSending)
        ReportAction(session, ok && !bPutBack, ActionChangeText(action));
    if (session.AsJson())
        session.Print(Json{{"operation", name}});
    else if (ok && !bPutBack)
        session.Out() << done << '\n';
    return session.Exit();
}

} // namespace

// Each subcommand's callback stores in chosen the function to run; the arguments live in a
// shared_ptr so that the vector CLI parses into outlives this function and is read when the
// command runs.
void AddWriteCommands(CLI::App& app, Command& chosen)
{
    CLI::App* set = app.add_subcommand("set", "Change settings; each changed group is read back");
    auto assignments = std::make_shared<std::vector<std::string>>();
    set->add_option("SETTING=VALUE", *assignments, "By the text the window shows or by the code")
        ->required();
    set->footer("Nothing is sent if any setting or value is wrong. Settings the device sets "
                "together\ngo in one operation, with the current values for those not named; "
                "each group\nis read back, and if one fails the groups already changed are put "
                "back.\n"
                "Examples:\n  quorvexctl set gpo1=High gpo3=High\n"
                "  quorvexctl set \"delay_off_time=5 Mins\" power_off_delay=Enable\n"
                "  quorvexctl set voltage_level=2 gps=0");
    set->callback(
        [&chosen, assignments]
        { chosen = [assignments](Session& session) { return Set(session, *assignments); }; });

    // Simple with kLoadDefault is the only path here that can put groups back.
    CLI::App* defaults = app.add_subcommand("defaults", "\"Load Default\": factory settings");
    defaults->footer("Example:\n  quorvexctl defaults");
    defaults->callback(
        [&chosen]
        {
            chosen = [](Session& session)
            { return Simple(session, kLoadDefault, "Factory defaults loaded."); };
        });

    CLI::App* save =
        app.add_subcommand("save", "\"Save\": the device writes its settings to flash");
    save->footer("Example:\n  quorvexctl save");
    save->callback(
        [&chosen]
        {
            chosen = [](Session& session)
            { return Simple(session, kFlashUpdate, "Settings saved to flash."); };
        });
}
