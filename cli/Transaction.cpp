#include "cli/Transaction.h"

#include <algorithm>
#include <iterator>

namespace
{
// The group read afresh; false, with the reason said, if the read fails.
bool ReadBack(Session& session, const Group& group, std::vector<int>& values)
{
    session.Forget(group);
    const Reading& reading = session.Read(group);
    values = reading.Ok() ? reading.values : std::vector<int>{};
    return reading.Ok();
}

// Sends one group's values and reads them back; true when the device holds them. values holds
// what was sent on return.
bool SendGroup(Session& session, Transaction& transaction, const Group& group, Purpose purpose,
               std::vector<int>& values, std::vector<int>& found)
{
    const Sent sent = Send(group, values.data(), purpose);
    if (sent.clockSetBy)
        transaction.bClockSet = true;
    if (sent.failed && sent.clockSetBy)
        session.CallFailed(
            sent.failed->name,
            std::string(", after ") + sent.clockSetBy->name +
                " had set the device clock to the PC's time of day (that is not undone)");
    else if (sent.failed)
        session.CallFailed(sent.failed->name);
    const bool read = ReadBack(session, group, found);
    return !sent.failed && read && found == values;
}

// The change record of these groups, as they were read first.
bool Record(Session& session, Transaction& transaction, const std::vector<const Group*>& groups,
            std::string& error)
{
    std::vector<GroupValues> before(groups.size());
    std::transform(groups.begin(), groups.end(), before.begin(),
                   [&](const Group* group) {
                       return GroupValues{group, transaction.before[group]};
                   });
    return transaction.record->Write(session.Command().c_str(), before, error);
}

} // namespace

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

std::vector<const Group*> GroupsOf(const std::vector<Assignment>& assignments)
{
    std::vector<const Group*> groups;
    for (const Setting& setting : Settings())
        for (const Assignment& assignment : assignments)
            if (assignment.setting == &setting &&
                std::find(groups.begin(), groups.end(), setting.group) == groups.end())
                groups.push_back(setting.group);
    return groups;
}

// Reads every group the assignments touch, then, in Send mode, records what it read of the groups
// that differ and sends them in a fixed order, each read back at once. On the first refused Set or
// read-back that differs, or when the user stops it, it sends no more and puts every group it
// changed back as it was, each read back too. Nothing is sent at all when a group cannot be read
// first or the change cannot be recorded.
Transaction Change(Session& session, const std::vector<Assignment>& assignments, Mode mode)
{
    Transaction transaction;
    for (const Setting& setting : Settings()) // the window's order, whatever the profile's
        for (const Assignment& assignment : assignments)
            if (assignment.setting == &setting)
                transaction.outcomes.push_back(
                    {&assignment, std::nullopt, Status::NotSent, std::nullopt});
    std::map<const Group*, std::vector<int>>& before = transaction.before;
    const std::vector<const Group*> groups = GroupsOf(assignments);
    for (const Group* group : groups)
    {
        const Reading& reading = session.Read(*group);
        if (reading.Ok())
            before[group] = reading.values;
        if (mode == Mode::Send && session.Interrupted())
        {
            session.Fail("interrupted: nothing sent", kExitInterrupted);
            return transaction;
        }
    }
    if (before.size() != groups.size())
    {
        session.Fail(mode == Mode::Send
                         ? "nothing sent: the device's settings could not all be read"
                         : "the device's settings could not all be read");
        return transaction;
    }
    for (Outcome& outcome : transaction.outcomes)
    {
        const Setting& setting = *outcome.assignment->setting;
        outcome.before = before[setting.group][static_cast<size_t>(setting.slot)];
        outcome.status = *outcome.before == outcome.assignment->code
                             ? Status::Unchanged
                             : (mode == Mode::Send ? Status::NotSent : Status::Differs);
    }
    if (mode == Mode::Compare)
        return transaction;

    // The device sets a group whole: the values not given go as it has them.
    const auto asked = [&](const Group* group)
    {
        std::vector<int> values = before[group];
        for (const Assignment& assignment : assignments)
            if (assignment.setting->group == group)
                values[static_cast<size_t>(assignment.setting->slot)] = assignment.code;
        return values;
    };
    std::vector<const Group*> sending;
    std::copy_if(groups.begin(), groups.end(), std::back_inserter(sending),
                 [&](const Group* group) { return asked(group) != before[group]; });
    if (sending.empty())
    {
        session.ChangeComplete();
        return transaction;
    }
    if (std::string error; !Record(session, transaction, sending, error))
    {
        session.Fail("nothing sent: " + error);
        return transaction;
    }
    // The user may stop it at any call. A group's Set is read back before the stop is honoured:
    // the read changes nothing and tells whether the group must go back.
    for (const Group* group : sending)
    {
        if (session.Interrupted())
        {
            Interrupt(session, transaction);
            break;
        }
        std::vector<int> values = asked(group);
        std::vector<int> found;
        if (SendGroup(session, transaction, *group, Purpose::Change, values, found))
        {
            transaction.Mark(*group, Status::NotSent, Status::Changed);
            transaction.sent.push_back(group);
            if (group == sending.back() && session.Interrupted())
                Interrupt(session, transaction);
            continue;
        }
        // This group, unless it is as it was, goes back with the ones sent before it.
        transaction.Mark(*group, Status::NotSent, Status::Failed);
        if (found != before[group])
            transaction.sent.push_back(group);
        for (const Outcome& outcome : transaction.outcomes)
            if (outcome.assignment->setting->group == group && outcome.status == Status::Failed &&
                found.size() == values.size() &&
                found[static_cast<size_t>(outcome.assignment->setting->slot)] !=
                    outcome.assignment->code)
                session.Fail(
                    std::string(outcome.assignment->setting->name) +
                    " was not set: the device holds " +
                    Utf8(TextOf(*outcome.assignment->setting,
                                found[static_cast<size_t>(outcome.assignment->setting->slot)])));
        PutBack(session, transaction);
        break;
    }
    transaction.record->Remove();
    if (transaction.Count(Status::Changed) + transaction.Count(Status::StillDifferent) > 0 ||
        transaction.bClockSet)
        session.Changed();
    session.ChangeComplete();
    return transaction;
}

void PutBack(Session& session, Transaction& transaction)
{
    // The record now names only what goes back. Should it fail to be written, the change's own
    // record stays, and holds the same values of these groups and of more.
    if (!transaction.sent.empty())
    {
        std::string ignored;
        Record(session, transaction, transaction.sent, ignored);
    }
    for (auto restore = transaction.sent.rbegin(); restore != transaction.sent.rend(); ++restore)
    {
        const Group& restored = **restore;
        std::vector<int> before = transaction.before[&restored];
        transaction.Mark(restored, Status::Changed, Status::Restored);
        std::vector<int> now;
        if (SendGroup(session, transaction, restored, Purpose::PutBack, before, now))
            continue;
        std::string names;
        for (Outcome& outcome : transaction.outcomes)
        {
            const Setting& setting = *outcome.assignment->setting;
            if (setting.group != &restored)
                continue;
            names += (names.empty() ? "" : ", ") + std::string(setting.name);
            const auto slot = static_cast<size_t>(setting.slot);
            if (now.size() == before.size() && now[slot] == *outcome.before)
                continue;
            outcome.status = Status::StillDifferent;
            if (now.size() == before.size())
                outcome.found = now[slot];
        }
        SayNotPutBack(session, names);
    }
    transaction.sent.clear();
    // Even a group that could not be put back ends the record: unlike a change whose program
    // died, this one has told its caller what the device holds (exit code 3 and each setting's
    // status), and the caller decides what comes next. A record kept would have the next program,
    // perhaps the caller's own next command, send those values again before its own work.
    transaction.record->Remove();
}

void SayNotPutBack(Session& session, const std::string& names)
{
    session.Fail("not put back as it was: " + names + "; the vehicle needs attention",
                 kExitPartlyApplied);
}

void Interrupt(Session& session, Transaction& transaction)
{
    session.Fail(transaction.sent.empty()
                     ? "interrupted: nothing more was sent"
                     : "interrupted: nothing more was sent, and what this command changed is put "
                       "back",
                 kExitInterrupted);
    PutBack(session, transaction);
}

void PrintOutcomes(Session& session, const Transaction& transaction)
{
    for (const Outcome& outcome : transaction.outcomes)
    {
        if (outcome.status == Status::Unchanged)
            continue;
        const Setting& setting = *outcome.assignment->setting;
        session.Out() << Padded(setting.name) << ValueText(setting, outcome.before) << " -> "
                      << ValueText(setting, outcome.assignment->code);
        if (outcome.status == Status::StillDifferent)
            session.Out() << "  still different: the device holds "
                          << ValueText(setting, outcome.found);
        else if (outcome.status != Status::Differs)
            session.Out() << "  " << StatusText(outcome.status);
        session.Out() << '\n';
    }
}

std::string Summary(const Transaction& transaction, const char* unchanged)
{
    std::string text = std::to_string(transaction.Count(Status::Changed)) + " changed, " +
                       std::to_string(transaction.Count(Status::Unchanged)) + ' ' + unchanged;
    for (Status status :
         {Status::Failed, Status::Restored, Status::StillDifferent, Status::NotSent})
        if (const int count = transaction.Count(status))
            text += ", " + std::to_string(count) + ' ' + StatusText(status);
    return text + ".";
}

void PrintSummary(Session& session, const Transaction& transaction, const char* unchanged)
{
    session.Out() << Summary(transaction, unchanged) << '\n';
}

std::string ErrorsText(const Session& session)
{
    std::string text;
    for (const std::string& error : session.Errors())
        text += (text.empty() ? "" : "; ") + error;
    return text;
}

namespace
{
// The settings an event lists: those whose outcome is listed, from what the device held to what
// was asked, each with its status's text, or with statusText where one is given.
std::vector<SettingChange> EventLines(const Transaction& transaction, bool (*listed)(Status),
                                      const char* statusText = nullptr)
{
    std::vector<SettingChange> changes;
    for (const Outcome& outcome : transaction.outcomes)
    {
        if (!listed(outcome.status))
            continue;
        const Setting& setting = *outcome.assignment->setting;
        changes.push_back({setting.name, Wide(setting.label),
                           outcome.before ? TextOf(setting, *outcome.before) : L"",
                           TextOf(setting, outcome.assignment->code),
                           statusText ? statusText : StatusText(outcome.status)});
    }
    return changes;
}
} // namespace

void ReportChange(const Session& session, const Transaction& transaction, const std::string& saved)
{
    const std::vector<SettingChange> changes =
        EventLines(transaction, [](Status status)
                   { return status != Status::Unchanged && status != Status::Differs; });
    if (changes.empty() && saved.empty() && !transaction.bClockSet)
        return;
    const DWORD id = transaction.Count(Status::StillDifferent) > 0 ? MSG_CHANGE_LEFT_PARTLY
                     : transaction.AllAsWanted() && session.Errors().empty() ? MSG_CHANGE_MADE
                                                                             : MSG_CHANGE_NOT_MADE;
    std::string outcome = Summary(transaction, "already so");
    if (transaction.bClockSet)
        outcome += " The device clock was set to the PC's time of day.";
    if (!saved.empty())
        outcome += " " + saved;
    if (!session.Errors().empty())
        outcome += " " + ErrorsText(session) + ".";
    EventLog().Write(
        id, {session.Program(), Wide(session.Command()), Wide(outcome), ChangeLines(changes)});
}

void ReportDifferences(const Session& session, const Transaction& transaction)
{
    EventLog().Write(MSG_POLICY_DIFFERS,
                     {session.Program(),
                      std::to_wstring(transaction.Count(Status::Differs)) + L" of " +
                          std::to_wstring(transaction.outcomes.size()) +
                          L" settings the policy sets differ on the device",
                      ChangeLines(EventLines(
                          transaction, [](Status status) { return status == Status::Differs; },
                          "differs (device -> policy)"))});
}

void ReportAction(const Session& session, bool bDone, const std::wstring& what)
{
    const bool bPartly = session.Exit() == kExitPartlyApplied;
    EventLog().Write(bPartly ? MSG_CHANGE_LEFT_PARTLY
                     : bDone ? MSG_CHANGE_MADE
                             : MSG_CHANGE_NOT_MADE,
                     {session.Program(), Wide(session.Command()),
                      bDone && !bPartly ? L"done." : Wide(ErrorsText(session)) + L".", what});
}

void PrintClockNote(Session& session, const Transaction& transaction)
{
    if (transaction.bClockSet)
        session.Out() << "The device clock was set to the PC's time of day (this is not undone).\n";
}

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
