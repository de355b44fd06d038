/*
 * Collects a command's outcome: Fail and Warn print each message on standard error through Say and
 * keep it, Fail also settles the exit code, and Print puts the kept errors, warnings and recovery
 * entries ahead of the command's own keys in its one JSON document.
 */
#include "cli/Output.h"

std::string Dump(const Json& json, int indent)
{
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

bool Output::Flush()
{
    if (m_bOutputLost)
        return false;
    if (m_console.out.flush())
        return true;
    m_bOutputLost = true;
    Fail("standard output cannot be written (a full disk, or its reader has gone): the results "
         "are lost",
         kExitOutputLost);
    return false;
}

void Output::Fail(const std::string& message, int code)
{
    Say(message);
    m_errors.push_back(message);
    if (code == kExitInterrupted)
        m_bStopHonoured = true;
    // A failure replaces only kExitDone or kExitDiffers, except kExitPartlyApplied, which replaces
    // any code: kExitUsage then kExitDeviceFailed exits with kExitUsage.
    if (m_exit == kExitDone || m_exit == kExitDiffers || code == kExitPartlyApplied)
        m_exit = code;
}

void Output::Warn(const std::string& message)
{
    Say(message);
    m_warnings.push_back(message);
}

void Output::Say(const std::string& message)
{
    m_console.err << "quorvexctl: " << message << std::endl;
}

void Output::SayLateStop()
{
    if (m_bChangeComplete && !m_bStopHonoured && !m_bLateStopSaid && Interrupted())
    {
        m_bLateStopSaid = true;
        Warn("interrupted after the change was complete: nothing put back");
    }
}

void Output::Print(const Json& document)
{
    SayLateStop();
    Json full{{"ok", m_exit == kExitDone || m_exit == kExitDiffers},
              {"changed", m_bChanged},
              {"errors", m_errors}};
    if (!m_warnings.empty())
        full["warnings"] = m_warnings;
    if (!m_recovered.empty())
        full["recovered"] = m_recovered;
    for (const auto& [key, value] : document.items())
        full[key] = value;
    // Indent -1 puts the document on one line, for commands that print their own output.
    Data() << Dump(full, m_bOwnOutput ? -1 : 2) << std::endl;
    m_bPrinted = true;
}
