// The commands that change the device: set, defaults and save.
#include <algorithm>

#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "cli/Transaction.h"

namespace
{
int Set(Session& session, const std::vector<std::string>& arguments)
{
    if (!session.MayChange())
        return session.Exit();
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
            session.Fail(*error, kExitUsage);
        else
            assignments.push_back(assignment);
    }
    if (session.Exit() != kExitDone || !session.Open())
        return session.Exit();

    const Transaction transaction = Change(session, assignments, Mode::Send);
    // Each group that changed, as the device reads it back.
    Json document = Json::object();
    if (!session.Json())
        for (const Group* group : GroupsOf(assignments))
            if (std::any_of(transaction.outcomes.begin(), transaction.outcomes.end(),
                            [&](const Outcome& outcome)
                            {
                                return outcome.assignment->setting->group == group &&
                                       outcome.status != Status::Unchanged &&
                                       outcome.status != Status::NotSent;
                            }))
                ShowSettings(session, SettingsOf(*group), document);
    if (session.Json())
        session.Print(
            Json{{"settings", OutcomesJson(transaction)}, {"clock_set", transaction.bClockSet}});
    else
        PrintClockNote(session, transaction);
    return session.Exit();
}

int Simple(Session& session, int (*call)(), const char* name, const char* done)
{
    if (!session.MayChange() || !session.Open())
        return session.Exit();
    const bool ok = call() == 1;
    if (!ok)
        session.Fail(std::string(name) + " failed");
    else
        session.Changed();
    if (session.Json())
        session.Print(Json{{"operation", name}});
    else if (ok)
        session.Out() << done << '\n';
    return session.Exit();
}

} // namespace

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

    CLI::App* defaults = app.add_subcommand("defaults", "\"Load Default\": factory settings");
    defaults->footer("Example:\n  quorvexctl defaults");
    defaults->callback(
        [&chosen]
        {
            chosen = [](Session& session) {
                return Simple(session, SetLoadDefault, "SetLoadDefault",
                              "Factory defaults loaded.");
            };
        });

    CLI::App* save =
        app.add_subcommand("save", "\"Save\": the device writes its settings to flash");
    save->footer("Example:\n  quorvexctl save");
    save->callback(
        [&chosen]
        {
            chosen = [](Session& session) {
                return Simple(session, SetFlashUpdate, "SetFlashUpdate",
                              "Settings saved to flash.");
            };
        });
}
