// What a command tells: results and messages on their streams, the errors and warnings kept for
// the JSON document, the exit code (which failure outranks which), and the one JSON document with
// what every document holds.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/Console.h"
#include "cli/ExitCodes.h"

using Json = nlohmann::ordered_json;

// Text that is no valid UTF-8 is replaced, not thrown about.
std::string Dump(const Json& json, int indent = -1);

class Output
{
public:
    Output(Console& console, bool bJson, bool bQuiet)
        : m_console(console), m_bJson(bJson), m_bQuiet(bQuiet), m_null(nullptr)
    {
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool AsJson() const { return m_bJson; }
    int Exit() const { return m_exit; }
    // What the command tells besides the data (summaries, confirmations): -q leaves it out.
    std::ostream& Out() { return m_bQuiet ? m_null : m_console.out; }
    // The data asked for (values, a profile, JSON documents, samples): always written.
    std::ostream& Data() { return m_console.out; }
    std::istream& In() { return m_console.in; }
    bool Wait(DWORD nMilliseconds) { return m_console.wait(nMilliseconds); }
    // The user asked the command to stop (Ctrl+C, closing the console, logoff, shutdown).
    bool Interrupted() const
    {
        return m_console.hStop && ::WaitForSingleObject(m_console.hStop, 0) == WAIT_OBJECT_0;
    }
    // Standard output written through; false, with the message and exit code, when it cannot be:
    // a script must never take lost results for success.
    bool Flush();

    // One message on standard error, kept for the JSON document. A vehicle left partly changed
    // outranks every other outcome; otherwise the first failure gives the exit code (check's
    // "differs" is none).
    void Fail(const std::string& message, int code = kExitDeviceFailed);
    // A call of the device failed: "SetGPOControl failed", and what follows from it, if anything.
    void CallFailed(const char* call, const std::string& consequence = {},
                    int code = kExitDeviceFailed)
    {
        Fail(std::string(call) + " failed" + consequence, code);
    }
    // One message on standard error about something the command leaves aside; the exit code
    // stays.
    void Warn(const std::string& message);
    // One message on standard error that is neither (what a recovery put back, a damaged record).
    void Say(const std::string& message);
    void Changed() { m_bChanged = true; }
    // The change has reached its end (its last read-back): a stop asked for from now on comes too
    // late to put anything back, which SayLateStop says.
    void ChangeComplete() { m_bChangeComplete = true; }
    // Once, and before the JSON document, so that the document holds it as a warning.
    void SayLateStop();
    // check: the device holds other values than the profile.
    void Differs()
    {
        if (m_exit == kExitDone)
            m_exit = kExitDiffers;
    }
    // The failures said so far, in order.
    const std::vector<std::string>& Errors() const { return m_errors; }
    // What a recovery found, for the document's "recovered".
    void Recovered(Json entry) { m_recovered.push_back(std::move(entry)); }

    // The command's one JSON document, with what every document holds first.
    void Print(const Json& document);
    bool Printed() const { return m_bPrinted; }
    // watch, events and help print their own output (watch and events a JSON line per sample or
    // alarm); the document then tells only of a failure, on one line.
    void PrintOwnOutput() { m_bOwnOutput = true; }
    bool OwnOutput() const { return m_bOwnOutput; }

protected:
    Console& m_console;

private:
    bool m_bJson;
    bool m_bQuiet;
    std::ostream m_null; // no buffer: what goes in is dropped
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
    Json m_recovered = Json::array();
};
