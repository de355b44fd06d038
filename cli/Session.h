// One quorvexctl command: what it tells (Output), the device session it opens, and the reads made
// so far, so that each group is read once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/Format.h"
#include "cli/Output.h"
#include "device/DeviceSession.h"
#include "device/EventLog.h"

class Session : public Output
{
public:
    // nWaitSeconds < 0: waits for the device as long as it takes, or until stopped.
    Session(Console& console, bool bJson, bool bQuiet, int nWaitSeconds,
            DeviceUser program = DeviceUser::Quorvexctl)
        : Output(console, bJson, bQuiet), m_nWaitSeconds(nWaitSeconds), m_program(program),
          m_command(Utf8(HolderText(program)))
    {
    }

    // "quorvexctl apply": who made a change, in its record and its event.
    const std::string& Command() const { return m_command; }
    void SetCommand(const std::string& name) { m_command = "quorvexctl " + name; }
    void SetCommandText(const std::string& text) { m_command = text; }
    // Who writes the command's events: "quorvexctl", "The Quorvex Utility service".
    std::wstring Program() const { return ProgramText(m_program); }
    // The command changes the device: its failures go to the Windows event log (a read's do not).
    void Changing() { m_device.ReportFailures(); }

    // Each step says why it failed, with the exit code for it.
    bool Load();
    // Another program on the device would interleave its calls with ours.
    bool Take();
    // The administrator's policy, asked before a command that changes the device connects.
    bool MayChange();
    // Connects, and says what became of a change another program could not finish.
    bool Connect();
    // Once per command: a second call answers as the first did.
    bool Open()
    {
        if (!m_bOpened)
            m_bOpened = Load() && Take() && Connect();
        return *m_bOpened;
    }
    const SettingsPolicy& Policy() { return m_device.Policy(); }

    // Each group is read once per command unless Forget says it changed. A failed read is said,
    // unless bSay is false (watch shows it as "?").
    const Reading& Read(const Group& group, bool bSay = true);
    void Forget(const Group& group) { m_readings.erase(&group); }

private:
    void SayRecovery(const Recovery& recovery);

    int m_nWaitSeconds;
    DeviceUser m_program;
    DeviceSession m_device{m_program, DeviceSession::DisconnectIfConnected};
    std::optional<bool> m_bOpened;
    std::map<const Group*, Reading> m_readings;
    std::string m_command;
};

// Reads (or takes from the reads made) and shows each setting: a line of text each, or a member
// of the JSON document.
void ShowSettings(Session& session, const std::vector<const Setting*>& settings, Json& document);
