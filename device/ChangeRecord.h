// A change of several groups is all or nothing, even when the process that makes it is killed:
// before its first Set it records, durably and machine-wide, the values it read of each group it
// will send. The record goes when the change ends. A record still there means a change was cut
// off, and the next program that takes the device puts those groups back before its own work.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/Settings.h"

struct GroupValues
{
    const Group* group;
    std::vector<int> values; // in the model's order, as read before the change
};

// One change in progress, on disk from Write until Remove (or the object's end).
class ChangeRecord
{
public:
    ChangeRecord() = default;
    ~ChangeRecord() { Remove(); }
    ChangeRecord(const ChangeRecord&) = delete;
    ChangeRecord& operator=(const ChangeRecord&) = delete;

    // Durable once it returns true; false, with the reason, when nothing may be sent. A record
    // already written is replaced only once the new one is durable: a failed Write leaves it.
    bool Write(const char* program, const std::vector<GroupValues>& before, std::string& error);
    void Remove();

private:
    std::wstring m_path;
};

// A group of a record, as the next program found it and left it.
struct PutBack
{
    enum Outcome
    {
        AsBefore,       // the cut-off change had not reached it, or had put it back
        Restored,       // sent back and read back as before
        StillDifferent, // it could not be put back; found says what the device holds
    };
    const Group* group;
    std::vector<int> before;
    std::vector<int> found; // empty when it could not be read
    Outcome outcome;
    std::vector<int> left; // as the cut-off change left it, when it was read before the put-back
};

// One setting of a group put back, as the programs tell it.
struct RecoveredSetting
{
    const Setting* setting;
    PutBack::Outcome outcome;
    int before;
    std::optional<int> found; // StillDifferent: what the device holds, when it could be read
    std::optional<int> left;  // what the cut-off change left, when it was read
};

struct Recovery
{
    std::vector<PutBack> groups; // of every record acted on; empty when none was found
    std::string program;         // who was cut off, as the record says
    // Records not acted on, each with its path and what is wrong with it.
    std::vector<std::string> damaged;

    bool Failed() const;
    bool Found() const { return !groups.empty() || !damaged.empty(); }
    // Every setting of the groups acted on, group by group, in the model's order.
    std::vector<RecoveredSetting> Settings() const;
};

// Puts back each group that differs from the values given, each read back: what a cut-off change
// left, or what an interrupted one changed.
std::vector<PutBack> PutGroupsBack(const std::vector<GroupValues>& groups);
bool AnyStillDifferent(const std::vector<PutBack>& groups);

// Called by the program that has just taken the device, before its own work. A record whose
// groups are all as before again is removed; otherwise it stays, so the next try repeats it.
Recovery RecoverCutChanges();

// Where the records lie: %ProgramData%\Quorvex Utility\Changes, unless QUORVEX_CHANGE_RECORDS
// names another folder (a simulated device of its own) or a test has set one.
std::wstring ChangeRecordFolder();
void SetChangeRecordFolder(const std::wstring& folder);
