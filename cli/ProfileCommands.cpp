// The profile commands: export writes the device's settings to a profile, apply makes the
// device's settings those of a profile, check compares them.
#include <sstream>

#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "device/WholeFile.h"
#include "cli/Transaction.h"
#include "device/ChangePolicy.h"
#include "device/PcClock.h"

namespace
{
int Export(Session& session, const std::string& file)
{
    // Refused before the device is opened: the profile and the JSON document would both go to
    // standard output.
    if (file == "-" && session.AsJson())
    {
        session.Fail("export - writes the profile to standard output, where --json cannot go too",
                     kExitUsage);
        return session.Exit();
    }
    if (!session.Open())
        return session.Exit();
    // The whole profile is built in memory first, so nothing is written unless every setting could
    // be read and shown.
    std::ostringstream profile;
    // A BIOS version that cannot be read is written as unknown rather than stopping the export.
    const std::optional<std::wstring> bios = ReadBiosVersion();
    SYSTEMTIME now = {};
    PcLocalTime(&now);
    profile
        << kProfileHeader << kProfileFormat << '\n'
        << "# Exported by quorvexctl on " << TimeText(now, false) << " from the device with BIOS "
        << (bios ? Shown(Utf8(*bios)) : "unknown") << ".\n"
        << "# One \"setting = value\" line each; the value is the text the window shows or its\n"
           "# code. Text after # is a comment. A setting left out is left as it is by apply.\n";
    // Settings written, for the closing message and the JSON document's "settings".
    int count = 0;
    for (const std::string& page : Pages())
    {
        // Each page gets a comment heading, and its settings follow in the order Settings lists
        // them; read-only ones are left out, as Resolve would refuse them.
        profile << "\n# " << page << '\n';
        for (const Setting& setting : Settings())
        {
            if (setting.page != page || !setting.Writable())
                continue;
            // A setting whose group cannot be read is skipped; whether the profile is still
            // written is decided by the exit-code check after the loop.
            const Reading& reading = session.Read(*setting.group);
            if (!reading.Ok())
                continue;
            // slot is the setting's index in its group's values.
            const int code = reading.values[static_cast<size_t>(setting.slot)];
            // A profile that apply would refuse is no profile.
            if (code < 0 || code >= setting.Codes())
            {
                session.Fail(std::string(setting.name) + " holds the code " + std::to_string(code) +
                             ", which is none of its values");
                continue;
            }
            profile << setting.name << " = " << Utf8(TextOf(setting, code)) << '\n';
            ++count;
        }
    }
    // Any failure recorded so far, such as an out-of-range code, means no profile is written,
    // rather than one with settings missing.
    if (session.Exit() != kExitDone)
    {
        session.Fail("no profile written: a part of the settings could not be read, or holds a "
                     "value no profile can give");
        return session.Exit();
    }
    if (file == "-")
    {
        // To standard output the profile goes through Data, so -q does not drop it, and it keeps
        // LF line ends.
        session.Data() << profile.str() << std::flush;
        return session.Exit();
    }
    std::string text;
    // A file gets CR LF line ends; ParseProfile reads those as well as LF.
    for (char c : profile.str())
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // An interrupted export leaves the old profile whole.
    if (const DWORD error = WriteWhole(PathOf(file).wstring(), text, Existing::Replace))
    {
        // A file that cannot be written gives kExitOutputLost, the code Flush gives when standard
        // output is lost.
        session.Fail("cannot write " + file + ": " + Utf8(SystemMessage(error)) +
                         "; the file is left as it was",
                     kExitOutputLost);
        return session.Exit();
    }
    // Out, not Data, so -q leaves the confirmation out.
    if (session.AsJson())
        session.Print(Json{{"file", file}, {"settings", count}});
    else
        session.Out() << "Exported " << count << " settings to " << file << '\n';
    return session.Exit();
}

// The profile's bytes, from the file or, for "-", from standard input.
bool ReadProfileBytes(Session& session, const std::string& file, std::string& bytes)
{
    // Far larger than any profile can be. A larger file is not a profile, so it is not read.
    constexpr DWORD kMaxBytes = 16 * 1024 * 1024;
    // Standard input is read to its end, with no size limit.
    if (file == "-")
    {
        std::ostringstream all;
        all << session.In().rdbuf();
        // Only badbit counts as a read error; empty input gives empty bytes, which ParseProfile
        // then refuses as naming no setting.
        if (session.In().bad())
        {
            session.Fail("standard input could not be read; nothing sent", kExitUsage);
            return false;
        }
        bytes = all.str();
        return true;
    }
    const std::filesystem::path path = PathOf(file);
    std::error_code ignored;
    // A folder is refused with its own message before CreateFileW; if is_directory cannot tell,
    // the open below reports the error.
    if (std::filesystem::is_directory(path, ignored))
    {
        session.Fail(file + " is a folder, not a profile; nothing sent", kExitUsage);
        return false;
    }
    // Opened for reading and sharing reads only, so a file that another handle holds open for
    // writing cannot be opened.
    const HANDLE hFile = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        session.Fail("cannot read " + file + ": " + Utf8(SystemMessage(::GetLastError())) +
                         "; nothing sent",
                     kExitUsage);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    // Reads in 64 KiB chunks until end of file (got is 0), a failed read, or bytes pass kMaxBytes;
    // the chunk that passes the limit is kept only to show the file is too large.
    while ((ok = ::ReadFile(hFile, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0 &&
           bytes.size() <= kMaxBytes)
        bytes.append(buffer, got);
    // Taken before CloseHandle, which may set the last error again.
    const DWORD error = ::GetLastError();
    ::CloseHandle(hFile);
    if (!ok)
        session.Fail("reading " + file + " failed: " + Utf8(SystemMessage(error)) +
                         "; nothing sent",
                     kExitUsage);
    else if (bytes.size() > kMaxBytes)
        session.Fail(file + " is larger than " + std::to_string(kMaxBytes / 1024 / 1024) +
                         " MB: no profile; nothing sent",
                     kExitUsage);
    // A file of exactly kMaxBytes is accepted: the loop reads on, gets 0 bytes and stops with ok
    // true.
    return ok && bytes.size() <= kMaxBytes;
}

// Every line of the profile, or nothing and the reason for each bad line.
bool ReadProfile(Session& session, const std::string& file, std::vector<Assignment>& assignments)
{
    std::string bytes;
    if (!ReadProfileBytes(session, file, bytes))
        return false;
    std::vector<std::string> errors;
    // The name prefixes every message, so an error in piped input reads "standard input:3: ...".
    if (ParseProfile(bytes, file == "-" ? "standard input" : file, assignments, errors))
        return true;
    // The first ones tell what is wrong; a file of garbage need not be said a line at a time.
    constexpr size_t kShownErrors = 20;
    // Each shown problem is a failure with kExitUsage; 25 problems show the first 20 and "and 5
    // more problems".
    for (size_t i = 0; i < std::min(errors.size(), kShownErrors); ++i)
        session.Fail(errors[i], kExitUsage);
    if (errors.size() > kShownErrors)
        session.Fail("and " + std::to_string(errors.size() - kShownErrors) + " more problems in " +
                         file,
                     kExitUsage);
    session.Fail("nothing sent: the profile has errors", kExitUsage);
    return false;
}

// What apply and check make the device hold: a profile, or the administrator's settings policy.
struct Wanted
{
    // The profile's path, or - for standard input; unused with bPolicy.
    std::string file;
    bool bPolicy;
    // Filled by ReadWanted; empty until then.
    std::vector<Assignment> assignments;

    bool Policy() const { return bPolicy; }
    const char* Noun() const { return Policy() ? "policy" : "profile"; }
    // Where the JSON document says the values came from.
    std::pair<const char*, Json> Source() const
    {
        // One JSON key and value: "policy": true, or "file" and the path as given.
        return Policy() ? std::pair<const char*, Json>{"policy", true}
                        : std::pair<const char*, Json>{"file", file};
    }
};

// A policy value that is no setting's is the administrator's mistake: said, and the others still
// hold. The policy setting nothing is said too, and there is nothing to send or compare.
// A change writes them to the event log too, a comparison does not.
bool ReadWanted(Session& session, Wanted& wanted, bool bReport)
{
    // A profile is all or nothing; for the policy each problem is only a warning and its valid
    // values are still used.
    if (!wanted.Policy())
        return ReadProfile(session, wanted.file, wanted.assignments);
    const SettingsPolicy& policy = session.Policy();
    for (const std::string& problem : policy.problems)
    {
        session.Warn(problem);
        // bReport is true for apply without --dry-run and for the service's report-only check.
        if (bReport)
            EventLog().Write(MSG_POLICY_IGNORED, {session.Program(), Wide(problem)});
    }
    for (const PolicyValue& value : policy.values)
        wanted.assignments.push_back({value.setting, value.code, 0});
    return true;
}

void SayNoPolicy(Session& session, const char* what)
{
    session.Out() << "The policy sets no settings (HKLM\\" << Utf8(kPolicyKey) << "\\"
                  << Utf8(kSettingsPolicySubkey) << "): " << what << ".\n";
}

enum class Save
{
    No,
    Always,      // apply --save: flash may differ from the device's settings even when they match
    WhenChanged, // the service: flash is written only on a vehicle that differed
};

int Apply(Session& session, Wanted& wanted, Save save, bool bDryRun)
{
    // A dry run sends nothing: it is a check, and the policy lets it run. The administrator's own
    // settings are no technician's change: ReadOnly does not stop them.
    if (!bDryRun && !wanted.Policy() && !session.MayChange())
        return session.Exit();
    if (!bDryRun)
        session.Changing();
    if (!ReadWanted(session, wanted, !bDryRun))
        return session.Exit();
    // An empty profile never gets here, since ParseProfile refuses it; only an empty policy does.
    if (wanted.assignments.empty() && wanted.Policy())
    {
        // Nothing is saved either: flash would take whatever a technician left in the device.
        if (session.AsJson())
            session.Print(Json{wanted.Source(),
                               {"dry_run", bDryRun},
                               {"settings", Json::array()},
                               {"clock_set", false},
                               {"saved", false}});
        else
            SayNoPolicy(session, "nothing sent");
        return session.Exit();
    }
    // Open comes after the wanted values are read, so a profile with errors is refused without
    // touching the device.
    if (!session.Open())
        return session.Exit();
    // A dry run compares only, so its outcomes are counted below as Differs and Unchanged.
    Transaction transaction =
        Change(session, wanted.assignments, bDryRun ? Mode::Compare : Mode::Send);

    bool bSaved = false;
    // Save::WhenChanged saves only when a setting changed or the clock was set: on a vehicle
    // already as in the policy, with the clock untouched, the service leaves flash alone.
    const bool bSave =
        !bDryRun && (save == Save::Always ||
                     (save == Save::WhenChanged &&
                      (transaction.Count(Status::Changed) > 0 || transaction.bClockSet)));
    if (bSave)
    {
        // Flash is written only when the device holds every wanted value and no stop was asked
        // for; a stop now goes to Interrupt instead. If the flash write fails after settings
        // changed, kExitPartlyApplied outranks any earlier code; with nothing changed it is
        // kExitDeviceFailed.
        if (!transaction.AllAsWanted())
            session.Fail(std::string("not saved to flash: the device does not hold the whole ") +
                         wanted.Noun());
        else if (session.Interrupted())
            Interrupt(session, transaction);
        else if (kFlashUpdate.send() != 1)
            session.CallFailed(kFlashUpdate.call.name, ": the settings are not saved to flash",
                               transaction.Count(Status::Changed) > 0 ? kExitPartlyApplied
                                                                      : kExitDeviceFailed);
        else
        {
            bSaved = true;
            session.Changed(); // flash holds what it did not before, as after "save"
        }
    }

    // The note is empty when no save was tried, and otherwise tells whether flash was written.
    if (!bDryRun)
        ReportChange(session, transaction,
                     !bSave   ? ""
                     : bSaved ? "Saved to flash."
                              : "Not saved to flash.");
    if (session.AsJson())
    {
        // The JSON document replaces every printed line below, dry run or not.
        session.Print(Json{wanted.Source(),
                           {"dry_run", bDryRun},
                           {"settings", OutcomesJson(transaction)},
                           {"clock_set", transaction.bClockSet},
                           {"saved", bSaved}});
        return session.Exit();
    }
    PrintOutcomes(session, transaction);
    PrintClockNote(session, transaction);
    if (bDryRun)
    {
        // For example, 3 differing and 9 matching print "3 to change, 9 already as in the profile
        // (dry run: nothing sent).".
        session.Out() << transaction.Count(Status::Differs) << " to change, "
                      << transaction.Count(Status::Unchanged) << " already as in the "
                      << wanted.Noun() << " (dry run: nothing sent).\n";
        return session.Exit();
    }
    PrintSummary(session, transaction,
                 wanted.Policy() ? "already as in the policy" : "already as in the profile");
    if (bSaved)
        session.Out() << "Saved to flash.\n";
    return session.Exit();
}

// Compares without sending: for a management agent's detection, the exit code alone tells
// whether the device holds the profile (0), differs from it (kExitDiffers) or could not tell.
// bReport: the service's report-only mode, which writes the differences to the event log.
int Check(Session& session, Wanted& wanted, bool bReport = false)
{
    // bReport reaches ReadWanted, so in report-only mode policy problems also go to the event log.
    if (!ReadWanted(session, wanted, bReport))
        return session.Exit();
    // A policy that sets nothing is held by every device.
    if (wanted.assignments.empty() && wanted.Policy())
    {
        if (session.AsJson())
            session.Print(Json{wanted.Source(), {"matches", true}, {"settings", Json::array()}});
        else
            SayNoPolicy(session, "the device holds it");
        return session.Exit();
    }
    // Open comes after the empty-policy case here, whereas KeepPolicy opens the device before
    // calling Check.
    if (!session.Open())
        return session.Exit();
    const Transaction transaction = Change(session, wanted.assignments, Mode::Compare);
    // Any failure while comparing ends here, before Differs, so the exit code says the comparison
    // failed rather than that the device differs.
    if (session.Exit() != kExitDone)
        return session.Exit();
    const int nDiffer = transaction.Count(Status::Differs);
    // Differs changes only kExitDone, and no failure reaches this point.
    if (nDiffer > 0)
        session.Differs();
    // Only in report-only mode are the differences written to the event log.
    if (nDiffer > 0 && bReport)
        ReportDifferences(session, transaction);
    if (session.AsJson())
    {
        session.Print(Json{
            wanted.Source(), {"matches", nDiffer == 0}, {"settings", OutcomesJson(transaction)}});
        return session.Exit();
    }
    // In text, only the differing settings get a line each, device value first.
    for (const Outcome& outcome : transaction.outcomes)
        if (outcome.status == Status::Differs)
        {
            const Setting& setting = *outcome.assignment->setting;
            session.Out() << Padded(setting.name) << "device " << ValueText(setting, outcome.before)
                          << ", " << wanted.Noun() << " "
                          << ValueText(setting, outcome.assignment->code) << '\n';
        }
    // For example, 2 differing of 7 print "2 differ, 5 as in the profile."; with none differing
    // the line names the file or the policy.
    if (nDiffer == 0)
        session.Out() << "The device holds the " << wanted.Noun() << ": "
                      << transaction.outcomes.size() << " settings as in "
                      << (wanted.Policy() ? "the policy" : wanted.file) << ".\n";
    else
        session.Out() << nDiffer << (nDiffer == 1 ? " differs, " : " differ, ")
                      << transaction.outcomes.size() - static_cast<size_t>(nDiffer) << " as in the "
                      << wanted.Noun() << ".\n";
    return session.Exit();
}

// FILE, or --policy in its place.
void AddWantedOptions(CLI::App& command, std::string& file, bool& bPolicy, const char* fileText,
                      const char* policyText)
{
    CLI::Option* fileOption = command.add_option("FILE", file, fileText);
    CLI::Option* policyOption = command.add_flag("--policy", bPolicy, policyText);
    // excludes forbids both together and the callback below forbids neither, so exactly one is
    // given.
    fileOption->excludes(policyOption);
    // The callback runs once this subcommand's arguments are parsed, where a missing pair becomes
    // a usage error.
    command.parse_complete_callback(
        [fileOption, policyOption]
        {
            if (fileOption->count() == 0 && policyOption->count() == 0)
                throw CLI::RequiredError("FILE or --policy");
        });
}
} // namespace

int KeepPolicy(Session& session, bool bReportOnly)
{
    // Unlike apply --policy, this marks the session as changing even in report-only mode, and
    // opens the device before the policy is read.
    session.Changing();
    // A change cut off goes back first, even when the policy sets nothing.
    if (!session.Open())
        return session.Exit();
    Wanted wanted{{}, true, {}};
    // Report-only compares and logs differences; otherwise the policy is applied, with flash
    // written only when something changed.
    return bReportOnly ? Check(session, wanted, true)
                       : Apply(session, wanted, Save::WhenChanged, false);
}

void AddProfileCommands(CLI::App& app, Command& chosen)
{
    // FILE and --policy of all three subcommands bind to these two values; shared pointers keep
    // them alive for the callbacks after this function returns.
    auto file = std::make_shared<std::string>();
    auto policy = std::make_shared<bool>(false);

    CLI::App* exportCommand = app.add_subcommand("export", "Write the settings to a profile");
    exportCommand->add_option("FILE", *file, "The profile to write; - for standard output")
        ->required();
    exportCommand->footer(
        "A profile is plain text: a first line naming its format, then one \"setting = value\"\n"
        "line each; # starts a comment. The file is replaced only once the new one is whole.\n"
        "Examples:\n  quorvexctl export vehicle.txt\n  quorvexctl export - | more");
    // The callback only chooses the command; Export runs later with the session, reading *file
    // then.
    exportCommand->callback(
        [&chosen, file] { chosen = [file](Session& session) { return Export(session, *file); }; });

    CLI::App* apply = app.add_subcommand(
        "apply", "Make the device's settings those of a profile or of the policy");
    struct ApplyOptions
    {
        bool bSave = false;
        bool bDryRun = false;
    };
    // The flags of apply, kept alive like file and policy.
    auto options = std::make_shared<ApplyOptions>();
    AddWantedOptions(*apply, *file, *policy, "The profile to apply; - for standard input",
                     "Apply the settings the administrator's policy sets");
    apply->add_flag("--save", options->bSave, "Then write the settings to flash");
    apply->add_flag("--dry-run", options->bDryRun, "Only show what would change; send nothing");
    apply->footer(
        "The whole profile is checked first: if a line is wrong nothing is sent. Then every\n"
        "group it names is read (if one cannot be, nothing is sent), and the groups that differ\n"
        "are sent in a fixed order, each read back at once. On the first refusal or difference\n"
        "it stops and puts back every group it changed. Each setting ends with one status:\n"
        "unchanged, changed, failed, not sent, restored or still different. Setting the wake-up\n"
        "time also sets the device clock, which is not undone. --save writes to flash only when\n"
        "the device then holds the whole profile. --policy applies the settings the\n"
        "administrator's policy sets (HKLM\\" +
        Utf8(kPolicyKey) + "\\" + Utf8(kSettingsPolicySubkey) +
        "),\n"
        "even where ReadOnly turns a technician's changes off.\nExamples:\n"
        "  quorvexctl apply vehicle.txt --dry-run\n"
        "  quorvexctl apply vehicle.txt --save -q\n"
        "  quorvexctl apply --policy --save\n"
        "  quorvexctl export - | quorvexctl apply -");

    apply->callback(
        [&chosen, file, policy, options]
        {
            // Wanted is built from the parsed values when the callback runs after parsing; mutable
            // because Apply fills its assignments.
            chosen = [wanted = Wanted{*file, *policy, {}}, options](Session& session) mutable {
                return Apply(session, wanted, options->bSave ? Save::Always : Save::No,
                             options->bDryRun);
            };
        });

    CLI::App* check = app.add_subcommand(
        "check", "Compare the device with a profile or with the policy; send nothing");
    AddWantedOptions(*check, *file, *policy, "The profile to compare with; - for standard input",
                     "Compare with the settings the administrator's policy sets");
    check->footer("Exit code 0: the device holds the profile or policy (a policy that sets\n"
                  "nothing is held); 6: it differs (each difference is printed); any other: it\n"
                  "could not be told.\nExamples:\n"
                  "  quorvexctl check fleet.txt -q\n"
                  "  quorvexctl check --policy -q");
    check->callback(
        [&chosen, file, policy]
        {
            // Check is called without bReport: only the service's report-only mode logs
            // differences.
            chosen = [wanted = Wanted{*file, *policy, {}}](Session& session) mutable
            { return Check(session, wanted); };
        });
}
