// What every quorvexctl command shares: the session with the device (the library, the device
// lock and the connection, held for one command), the reads made so far, the messages and the exit
// code, and how settings are shown as text and JSON.
#pragma once

#include <windows.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/Quorvexctl.h"
#include "device/ChangePolicy.h"
#include "device/ChangeRecord.h"
#include "device/DeviceLock.h"
#include "device/Quorvex.h"
#include "device/Settings.h"

using Json = nlohmann::ordered_json;

std::string Dump(const Json& json, int indent = -1);

struct Reading
{
    int result = 0;
    std::vector<int> values;
    bool Ok() const { return result == 1; }
};

// What one command shares: where results and messages go, the device and its connection, the
// reads made so far, what went wrong and the exit code.
class Session
{
public:
    Session(Console& console, bool bJson, bool bQuiet, int nWaitSeconds)
        : m_console(console), m_bJson(bJson), m_bQuiet(bQuiet), m_nWaitSeconds(nWaitSeconds),
          m_null(nullptr)
    {
    }
    ~Session()
    {
        if (m_bConnected)
            Disconnect();
        if (m_bDeviceHeld)
            DeviceLock().Release();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Json() const { return m_bJson; }
    int Exit() const { return m_exit; }
    // What the command tells besides the data (summaries, confirmations): -q leaves it out.
    std::ostream& Out() { return m_bQuiet ? m_null : m_console.out; }
    // The data asked for (values, a profile, JSON documents, samples): always written.
    std::ostream& Data() { return m_console.out; }
    // Standard output written through; false, with the message and exit code, when it cannot be:
    // a script must never take lost results for success.
    bool Flush()
    {
        if (m_bOutputLost)
            return false;
        if (m_console.out.flush())
            return true;
        m_bOutputLost = true;
        Fail("standard output cannot be written (a full disk, or its reader has gone): the "
             "results are lost",
             kExitOutputLost);
        return false;
    }
    std::istream& In() { return m_console.in; }
    bool Wait(DWORD nMilliseconds) { return m_console.wait(nMilliseconds); }
    // The user asked the command to stop (Ctrl+C, closing the console, logoff, shutdown).
    bool Interrupted() const
    {
        return m_console.hStop && ::WaitForSingleObject(m_console.hStop, 0) == WAIT_OBJECT_0;
    }
    // "quorvexctl apply": who made a change, in its record.
    const std::string& Command() const { return m_command; }
    void SetCommand(const std::string& name) { m_command = "quorvexctl " + name; }

    // One message on standard error, kept for the JSON document. A vehicle left partly changed
    // outranks every other outcome; otherwise the first failure gives the exit code (check's
    // "differs" is none).
    void Fail(const std::string& message, int code = kExitDeviceFailed)
    {
        m_console.err << "quorvexctl: " << message << std::endl;
        m_errors.push_back(message);
        if (code == kExitInterrupted)
            m_bStopHonoured = true;
        if (m_exit == kExitDone || m_exit == kExitDiffers || code == kExitPartlyApplied)
            m_exit = code;
    }
    // One message on standard error about something the command leaves aside; the exit code
    // stays.
    void Warn(const std::string& message)
    {
        m_console.err << "quorvexctl: " << message << std::endl;
        m_warnings.push_back(message);
    }
    void Changed() { m_bChanged = true; }
    // The change has reached its end (its last read-back): a stop asked for from now on comes too
    // late to put anything back, which SayLateStop says.
    void ChangeComplete() { m_bChangeComplete = true; }
    // Once, and before the JSON document, so that the document holds it as a warning.
    void SayLateStop()
    {
        if (m_bChangeComplete && !m_bStopHonoured && !m_bLateStopSaid && Interrupted())
        {
            m_bLateStopSaid = true;
            Warn("interrupted after the change was complete: nothing put back");
        }
    }
    // check: the device holds other values than the profile.
    void Differs()
    {
        if (m_exit == kExitDone)
            m_exit = kExitDiffers;
    }

    // The command's one JSON document, with what every document holds first.
    void Print(const nlohmann::ordered_json& document)
    {
        SayLateStop();
        nlohmann::ordered_json full{{"ok", m_exit == kExitDone || m_exit == kExitDiffers},
                                    {"changed", m_bChanged},
                                    {"errors", m_errors}};
        if (!m_warnings.empty())
            full["warnings"] = m_warnings;
        if (!m_recovered.empty())
            full["recovered"] = m_recovered;
        for (const auto& [key, value] : document.items())
            full[key] = value;
        Data() << Dump(full, m_bOwnOutput ? -1 : 2) << std::endl;
        m_bPrinted = true;
    }
    bool Printed() const { return m_bPrinted; }
    // watch, events and help print their own output (watch and events a JSON line per sample or
    // alarm); the document then tells only of a failure, on one line.
    void PrintOwnOutput() { m_bOwnOutput = true; }
    bool OwnOutput() const { return m_bOwnOutput; }

    bool Load()
    {
        std::string error;
        if (m_console.loadLibrary(error))
            return true;
        Fail(error, kExitNoLibrary);
        return false;
    }

    // Another program on the device would interleave its calls with ours.
    bool Take()
    {
        const DWORD waitMs = static_cast<DWORD>(m_nWaitSeconds) * 1000;
        if (DeviceLock().Acquire(DeviceUser::Quorvexctl, waitMs, m_console.hStop))
        {
            m_bDeviceHeld = true;
            return true;
        }
        if (Interrupted())
        {
            Fail("interrupted while waiting for the device; nothing sent", kExitInterrupted);
            return false;
        }
        const std::optional<DeviceUser> holder = DeviceLock().Holder();
        const std::string advice =
            !holder ? "try again when it has finished"
            : *holder == DeviceUser::Window
                ? "close the window and try again"
                : "wait for that command to end, or give it longer with --wait SECONDS";
        Fail("the device is in use by " + Utf8(HolderText(holder)) + " (waited " +
                 std::to_string(m_nWaitSeconds) + " s); " + advice,
             kExitBusy);
        return false;
    }

    // The administrator's policy, asked before a command that changes the device connects.
    bool MayChange()
    {
        if (!ChangesTurnedOff())
            return true;
        Fail("changes are turned off by the administrator: the policy ReadOnly under "
             "HKLM or HKCU\\SOFTWARE\\Policies\\Quorvex\\Quorvex Utility; nothing sent",
             kExitTurnedOff);
        return false;
    }

    bool Connect()
    {
        if (::Connect() != 1)
        {
            Fail("Connect to device failed!!!");
            return false;
        }
        m_bConnected = true;
        return true;
    }

    // Whoever takes the device first puts back a change that was cut off, and says so.
    bool Recover();

    bool Open() { return Load() && Take() && Connect() && Recover(); }

    // Each group is read once per command unless Forget says it changed. A failed read is said,
    // unless bSay is false (watch shows it as "?").
    const Reading& Read(const Group& group, bool bSay = true)
    {
        auto found = m_readings.find(&group);
        if (found != m_readings.end())
            return found->second;
        Reading reading;
        reading.values.assign(static_cast<size_t>(group.count), 0);
        reading.result = group.read(reading.values.data());
        if (!reading.Ok() && bSay)
            Fail(std::string(group.getName) + " failed");
        return m_readings[&group] = reading;
    }
    void Forget(const Group& group) { m_readings.erase(&group); }

private:
    Console& m_console;
    bool m_bJson;
    bool m_bQuiet;
    int m_nWaitSeconds;
    std::ostream m_null; // no buffer: what goes in is dropped
    bool m_bDeviceHeld = false;
    bool m_bConnected = false;
    int m_exit = kExitDone;
    bool m_bChanged = false;
    bool m_bPrinted = false;
    bool m_bOwnOutput = false;
    bool m_bOutputLost = false;
    bool m_bChangeComplete = false;
    bool m_bStopHonoured = false;
    bool m_bLateStopSaid = false;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_warnings;
    std::map<const Group*, Reading> m_readings;
    std::string m_command = "quorvexctl";
    nlohmann::ordered_json m_recovered = nlohmann::ordered_json::array();
};

// The name padded to the column where values start.
std::string Padded(const std::string& name);
Json CodeJson(const Setting& setting, int code);
// A value that could not be read: "?" and no code.
Json UnknownJson();
// A setting as the read found it: its text and code, or unknown when the read failed.
Json ReadingJson(const Setting& setting, const Reading& reading);
// The value's text and, for codes, the code: "High  (1)".
std::string CodeText(const Setting& setting, int code);
// "?" when the value is not known.
std::string ValueText(const Setting& setting, std::optional<int> code);
// Reads (or takes from the reads made) and shows each setting: a line of text each, or a member
// of the JSON document.
void ShowSettings(Session& session, const std::vector<const Setting*>& settings, Json& document);
std::vector<const Setting*> SettingsOf(const Group& group);
std::string Trim(const std::string& text);
// "2024/01/05 09:03:07:045", or ISO 8601 for JSON and CSV.
std::string TimeText(const SYSTEMTIME& time, bool bIso);
std::filesystem::path PathOf(const std::string& utf8);
