// One change of several settings, shared by set, apply and check: every group the settings
// belong to is read first, then the groups that differ are sent one by one, each read back at
// once; on the first failure the groups already changed are put back.
#pragma once

#include "cli/Profile.h"
#include "cli/Session.h"

#include <memory>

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

const char* StatusText(Status status);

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
    std::map<const Group*, std::vector<int>> before; // each group as read first
    std::vector<const Group*> sent; // groups that may differ from before, in the order sent
    std::unique_ptr<ChangeRecord> record = std::make_unique<ChangeRecord>();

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
    void Mark(const Group& group, Status from, Status to)
    {
        for (Outcome& outcome : outcomes)
            if (outcome.assignment->setting->group == &group && outcome.status == from)
                outcome.status = to;
    }
};

enum class Mode
{
    Send,
    Compare, // check and --dry-run
};

// The groups the assignments touch, in the window's order.
std::vector<const Group*> GroupsOf(const std::vector<Assignment>& assignments);
Transaction Change(Session& session, const std::vector<Assignment>& assignments, Mode mode);
// Puts back every group sent, the last first, each read back; the record is kept meanwhile, so
// that a kill in between leaves the rest to the next program.
void PutBack(Session& session, Transaction& transaction);
// The settings named could not be put back as they were.
void SayNotPutBack(Session& session, const std::string& names);
// Stopped by the user: nothing more is sent, and what was changed goes back.
void Interrupt(Session& session, Transaction& transaction);
// Each setting's line of text: "gpo1             Low -> High  changed".
void PrintOutcomes(Session& session, const Transaction& transaction);
// "2 changed, 1 already so, 1 failed."
std::string Summary(const Transaction& transaction, const char* unchanged);
void PrintSummary(Session& session, const Transaction& transaction, const char* unchanged);
// The change in the Windows event log, when it sent anything or failed to: who, the command, the
// outcome (with saved, what became of the flash, if asked) and each setting from -> to.
void ReportChange(const Session& session, const Transaction& transaction,
                  const std::string& saved = {});
// The service's report-only mode: the settings that differ from the policy, to the event log.
void ReportDifferences(const Session& session, const Transaction& transaction);
// A change the device makes in one call ("defaults", "save"), to the event log.
void ReportAction(const Session& session, bool bDone, const std::wstring& what);
// The failures said, for an event: "SetGPSControl failed; gps was not set: ...".
std::string ErrorsText(const Session& session);
// Each setting's outcome, for the JSON document.
Json OutcomesJson(const Transaction& transaction);
void PrintClockNote(Session& session, const Transaction& transaction);
