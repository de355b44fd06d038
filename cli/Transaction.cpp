#include "cli/Transaction.h"

#include <algorithm>

namespace
{
std::string NamesOf(const std::vector<Assignment>& assignments, const Group& group)
{
    std::string names;
    for (const Assignment& assignment : assignments)
        if (assignment.setting->group == &group)
            names += (names.empty() ? "" : ", ") + std::string(assignment.setting->name);
    return names;
}

// The group read afresh; false, with the reason said, if the read fails.
bool ReadBack(Session& session, const Group& group, std::vector<int>& values)
{
    session.Forget(group);
    const Reading& reading = session.Read(group);
    values = reading.Ok() ? reading.values : std::vector<int>{};
    return reading.Ok();
}

// Sends one group's values and reads them back; true when the device holds them.
bool SendGroup(Session& session, Transaction& transaction, const Group& group,
               const std::vector<int>& values, std::vector<int>& found)
{
    const SetCall* failed = group.write(values.data());
    // Setting the wake-up time sets the device clock first; that cannot be taken back.
    if (&group == &kWakeUpTime && failed != &kSetRTCTimer)
        transaction.bClockSet = true;
    if (&group == &kWakeUpTime && failed == group.set)
        session.Fail(std::string(failed->name) + " failed, after " + kSetRTCTimer.name +
                     " had set the device clock to the PC's time of day (that is not undone)");
    else if (failed)
        session.Fail(std::string(failed->name) + " failed");
    const bool read = ReadBack(session, group, found);
    return !failed && read && found == values;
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

// Reads every group the assignments touch, then, in Send mode, sends the groups that differ in a
// fixed order, each read back at once. On the first refused Set or read-back that differs it stops
// and puts every group it changed back as it was, each read back too; the groups after it are not
// sent. Nothing is sent at all when a group cannot be read first.
Transaction Change(Session& session, const std::vector<Assignment>& assignments, Mode mode)
{
    Transaction transaction;
    for (const Setting& setting : Settings()) // the window's order, whatever the profile's
        for (const Assignment& assignment : assignments)
            if (assignment.setting == &setting)
                transaction.outcomes.push_back(
                    {&assignment, std::nullopt, Status::NotSent, std::nullopt});
    const std::vector<const Group*> groups = GroupsOf(assignments);
    std::map<const Group*, std::vector<int>> before;
    for (const Group* group : groups)
    {
        const Reading& reading = session.Read(*group);
        if (reading.Ok())
            before[group] = reading.values;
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

    std::vector<const Group*> sent;
    for (const Group* group : groups)
    {
        // The device sets a group whole: the values not given go back as it has them.
        std::vector<int> values = before[group];
        for (const Assignment& assignment : assignments)
            if (assignment.setting->group == group)
                values[static_cast<size_t>(assignment.setting->slot)] = assignment.code;
        if (values == before[group])
            continue;
        std::vector<int> found;
        if (SendGroup(session, transaction, *group, values, found))
        {
            transaction.Mark(*group, Status::NotSent, Status::Changed);
            sent.push_back(group);
            continue;
        }
        // This group, unless it is as it was, goes back with the ones sent before it.
        transaction.Mark(*group, Status::NotSent, Status::Failed);
        if (found != before[group])
            sent.push_back(group);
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
        for (auto restore = sent.rbegin(); restore != sent.rend(); ++restore)
        {
            const Group& restored = **restore;
            transaction.Mark(restored, Status::Changed, Status::Restored);
            std::vector<int> now;
            if (SendGroup(session, transaction, restored, before[&restored], now))
                continue;
            for (Outcome& outcome : transaction.outcomes)
            {
                const Setting& setting = *outcome.assignment->setting;
                if (setting.group != &restored)
                    continue;
                const auto slot = static_cast<size_t>(setting.slot);
                if (now.size() == before[&restored].size() && now[slot] == *outcome.before)
                    continue;
                outcome.status = Status::StillDifferent;
                if (now.size() == before[&restored].size())
                    outcome.found = now[slot];
            }
            session.Fail(std::string("not put back as it was: ") + NamesOf(assignments, restored) +
                             "; the vehicle needs attention",
                         kExitPartlyApplied);
        }
        break;
    }
    if (transaction.Count(Status::Changed) + transaction.Count(Status::StillDifferent) > 0 ||
        transaction.bClockSet)
        session.Changed();
    return transaction;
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
