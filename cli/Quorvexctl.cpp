#include "cli/Quorvexctl.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include <CLI/CLI.hpp>

#include "cli/Commands.h"

namespace
{
// How long a command waits for another program to finish with the device, unless --wait says.
constexpr int kDefaultWaitSeconds = 5;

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
int Help(Session& session, CLI::App& app, const std::string& topic)
{
    // App::help would describe the help command itself, the one parsed.
    const auto helpOf = [&](CLI::App* command, const std::string& name)
    { return app.get_formatter()->make_help(command, name, CLI::AppFormatMode::Normal); };
    if (topic.empty())
        session.Data() << helpOf(&app, "quorvexctl");
    else if (topic == "settings")
        session.Data() << SettingsHelp();
    else
    {
        const std::vector<CLI::App*> commands =
            app.get_subcommands([&](CLI::App* command) { return command->get_name() == topic; });
        if (commands.empty())
            session.Fail("no command \"" + topic + "\"; \"quorvexctl help\" lists them",
                         kExitUsage);
        else
            session.Data() << helpOf(commands.front(), "quorvexctl " + topic);
    }
    return session.Exit();
}

// The options that stand before or after any command, as given. The command line's own parse
// checks --wait's value; the parse of a wrong command line takes it as it stands.
struct GlobalOptions
{
    bool bJson = false;
    bool bQuiet = false;
    std::string wait = std::to_string(kDefaultWaitSeconds);
};

CLI::Option* AddGlobalOptions(CLI::App& app, GlobalOptions& options)
{
    app.add_flag("--json", options.bJson,
                 "Print one JSON document (one JSON line per sample or alarm)");
    app.add_flag("-q,--quiet", options.bQuiet,
                 "Print only the data asked for (values, a profile, JSON) and errors: no "
                 "summaries or confirmations");
    return app
        .add_option("--wait", options.wait,
                    "Seconds to wait for another program to finish with the device (default 5)")
        ->type_name("INT");
}

// The global options and the first word that is none of them, parsed again on their own after
// the command line failed: the command's own options are not known then.
struct Globals
{
    GlobalOptions options;
    std::string word;
};

Globals GlobalsOf(const std::vector<std::string>& args)
{
    CLI::App globals;
    globals.allow_extras();
    Globals found;
    AddGlobalOptions(globals, found.options);
    try
    {
        globals.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    }
    catch (const CLI::ParseError&)
    {
        return found; // what was parsed before the error still counts
    }
    const std::vector<std::string> extras = globals.remaining();
    const auto word =
        std::find_if(extras.begin(), extras.end(),
                     [](const std::string& extra) { return extra.rfind('-', 0) != 0; });
    if (word != extras.end())
        found.word = *word;
    return found;
}

// The message, and for a script that asked for JSON, which reads only standard output, a
// document too. A word that names no command is said as such; CLI11 would only say that a
// command is missing.
int UsageError(CLI::App& app, const std::vector<std::string>& args, const CLI::ParseError& error,
               Console& console)
{
    const Globals globals = GlobalsOf(args);
    std::string message = error.what();
    if (app.get_subcommands().empty() && !globals.word.empty() &&
        app.get_subcommands([&](CLI::App* known) { return known->get_name() == globals.word; })
            .empty())
    {
        message = "unknown command \"" + globals.word + "\"; \"quorvexctl help\" lists them";
        console.err << "quorvexctl: " << message << std::endl;
    }
    else if (app.exit(error, console.out, console.err) == 0)
        return kExitDone; // --help
    if (globals.options.bJson)
        console.out << Dump(Json{{"ok", false}, {"changed", false}, {"errors", {message}}}, 2)
                    << std::endl;
    return kExitUsage;
}
} // namespace

CLI::Validator Decimal(long long min, long long max)
{
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [min, max, range](std::string& text) -> std::string
        {
            const size_t first = text.find_first_not_of('0');
            const std::string digits = first == std::string::npos ? "0" : text.substr(first);
            const bool bNumber = !text.empty() &&
                                 text.find_first_not_of("0123456789") == std::string::npos &&
                                 digits.size() <= 18;
            const long long value = bNumber ? std::stoll(digits) : min - 1;
            if (value < min || value > max)
                return "\"" + text + "\" is not a whole number from " + range;
            text = digits; // the option's own conversion would take a leading 0 for octal
            return {};
        },
        "NUMBER " + range);
}

int RunQuorvexctl(const std::vector<std::string>& args, Console& console)
{
    CLI::App app{"The Quorvex vehicle computer's power-management MCU from a command line.\n"
                 "Results go to standard output, messages to standard error. One program uses\n"
                 "the device at a time: a command waits --wait seconds for another to finish.\n" +
                     ExitCodesHelp() +
                     "A change cut off by a kill or a power loss is put back by the next command\n"
                     "(or the window) that takes the device, which says so.",
                 "quorvexctl"};
    app.require_subcommand(1);
    app.fallthrough();
    GlobalOptions globals;
    AddGlobalOptions(app, globals)->transform(Decimal(0, 86400));
    app.footer("Run \"quorvexctl help COMMAND\" for a command, \"quorvexctl help settings\" for "
               "the settings.");

    CLI::App* help = app.add_subcommand("help", "Explain quorvexctl, a command, or the settings");
    std::string topic;
    help->add_option("COMMAND", topic, "A command, or \"settings\"");
    help->footer("Examples:\n  quorvexctl help set\n  quorvexctl help settings");
    Command chosen;
    help->callback(
        [&]
        {
            chosen = [&](Session& session)
            {
                session.PrintOwnOutput();
                return Help(session, app, topic);
            };
        });
    AddReadCommands(app, chosen);
    AddWriteCommands(app, chosen);
    AddProfileCommands(app, chosen);

    try
    {
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    }
    catch (const CLI::ParseError& error)
    {
        return UsageError(app, args, error, console);
    }

    // Decimal left the value in decimal digits, within its range.
    int nWaitSeconds = kDefaultWaitSeconds;
    std::from_chars(globals.wait.data(), globals.wait.data() + globals.wait.size(), nWaitSeconds);
    Session session(console, globals.bJson, globals.bQuiet, nWaitSeconds);
    for (const CLI::App* parsed : app.get_subcommands())
        session.SetCommand(parsed->get_name());
    chosen(session);
    session.SayLateStop();
    // One JSON document whatever happened, for a script that reads nothing else.
    if (session.AsJson() && !session.Printed() &&
        (!session.OwnOutput() || session.Exit() != kExitDone))
        session.Print(Json::object());
    session.Flush();
    return session.Exit();
}
