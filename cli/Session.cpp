#include "cli/Session.h"

// Session methods turn device steps into a message and an exit code through Fail, and return false
// so that a caller can stop with session.Exit(). The order is Load, then Take, then Connect, as
// Events spells out. Read keeps one reading per group for the whole session until Forget drops it,
// so settings that share a group cost one device call. SayRecovery reports what Connect found put
// back, and ShowSettings prints settings either into a JSON document or as padded text lines
// through the same cached readings.
bool Session::Load()
{
    const bool bLoaded = m_device.Load(m_console.loadLibrary);
    if (!bLoaded)
        Fail(Utf8(m_device.Failure().text), kExitNoLibrary);
    return bLoaded;
}

bool Session::Take()
{
    // A negative wait means no limit, which is how the service passes -1; otherwise seconds become
    // milliseconds, so --wait 5 waits 5000 ms and the largest value Decimal allows, 86400, gives
    // 86400000, well within a DWORD.
    if (m_device.Take(m_nWaitSeconds < 0 ? INFINITE : static_cast<DWORD>(m_nWaitSeconds) * 1000,
                      m_console.hStop))
        return true;
    const DeviceFailure& failure = m_device.Failure();
    // Stopped means hStop was signalled while waiting, so the failure is an interruption with its
    // own exit code rather than a busy device.
    if (failure.step == DeviceFailure::Stopped)
    {
        Fail("interrupted while waiting for the device; nothing sent", kExitInterrupted);
        return false;
    }
    // The advice follows who holds the device: with no known holder only a retry is suggested, and
    // another quorvexctl also gets the --wait hint.
    const std::string advice =
        !failure.holder                         ? "try again when it has finished"
        : *failure.holder == DeviceUser::Window ? "close the window and try again"
        : *failure.holder == DeviceUser::Quorvexctl
            ? "wait for that command to end, or give it longer with --wait SECONDS"
            : "give it longer with --wait SECONDS";
    Fail("the device is in use by " + Utf8(failure.text) + " (waited " +
             std::to_string(m_nWaitSeconds) + " s); " + advice,
         kExitBusy);
    return false;
}

bool Session::MayChange()
{
    if (!m_device.ChangesOff())
        return true;
    Fail("changes are turned off by the administrator: the policy " + Utf8(kReadOnlyValue) +
             " under HKLM or HKCU\\" + Utf8(kPolicyKey) + "; nothing sent",
         kExitTurnedOff);
    return false;
}

bool Session::Connect()
{
    if (!m_device.Connect())
    {
        Fail(Utf8(m_device.Failure().text));
        return false;
    }
    // Recovery is reported even when the connection works, and a failed recovery makes Connect
    // return false so the command does not go on over settings that are still wrong.
    SayRecovery(m_device.Recovered());
    return !m_device.Recovered().Failed();
}

// Whoever takes the device first puts back a change that was cut off, and says so.
void Session::SayRecovery(const Recovery& recovery)
{
    if (!recovery.Found())
        return;
    const std::string who =
        "a change by " + (recovery.program.empty() ? "another program" : recovery.program);
    std::string restored;
    std::string different;
    for (const RecoveredSetting& found : recovery.Settings())
    {
        const Setting& setting = *found.setting;
        // Only a setting actually written back counts as a change; AsBefore and StillDifferent do
        // not.
        if (found.outcome == PutBack::Restored)
            Changed();
        Json entry{{"setting", setting.name},
                   {"status", found.outcome == PutBack::AsBefore   ? "unchanged"
                              : found.outcome == PutBack::Restored ? "restored"
                                                                   : "still different"},
                   {"value", CodeJson(setting, found.before)}};
        if (found.outcome == PutBack::Restored)
            restored += (restored.empty() ? "" : ", ") + std::string(setting.name) + " " +
                        Utf8(TextOf(setting, found.before));
        if (found.outcome == PutBack::StillDifferent)
        {
            entry["found"] = found.found ? CodeJson(setting, *found.found) : UnknownJson();
            // found is optional, so an unknown value also differs from before and is listed
            // through ValueText; a StillDifferent whose value equals before appears in JSON only.
            if (found.found != found.before)
                different += (different.empty() ? "" : ", ") + std::string(setting.name) + " is " +
                             ValueText(setting, found.found) + " (was " +
                             Utf8(TextOf(setting, found.before)) + ")";
        }
        Recovered(entry);
    }
    for (const std::string& damaged : recovery.damaged)
    {
        Recovered(Json{{"record", damaged}, {"status", "damaged"}});
        Say("a change record is damaged and was not acted on: " + damaged +
            "; check the device's settings, then remove the record");
    }
    // A failed recovery is an error and wins over the plain notice, which is given only when some
    // group was involved.
    if (recovery.Failed())
        Fail(who + " was cut off and could not be put back: " + different +
                 "; the vehicle needs attention (the next command tries again)",
             kExitPartlyApplied);
    else if (!recovery.groups.empty())
        Say(who + " was cut off; " +
            (restored.empty() ? "it had not reached the device"
                              : "put back as it was: " + restored));
}

const Reading& Session::Read(const Group& group, bool bSay)
{
    // A cached reading, failed or not, is returned as it is, so a later call neither retries nor
    // reports again, whatever bSay says.
    auto found = m_readings.find(&group);
    if (found != m_readings.end())
        return found->second;
    Reading reading;
    reading.values.assign(static_cast<size_t>(group.count), 0);
    reading.result = group.read(reading.values.data());
    if (!reading.Ok() && bSay)
        CallFailed(group.getName);
    return m_readings[&group] = reading;
}

void ShowSettings(Session& session, const std::vector<const Setting*>& settings, Json& document)
{
    for (const Setting* setting : settings)
    {
        Json value;
        std::string text;
        // The BIOS version is read directly each time and never enters the reading cache.
        if (setting->kind == Kind::Bios)
        {
            const std::optional<std::wstring> bios = ReadBiosVersion();
            if (!bios)
                session.CallFailed("Get_BIOS_Version");
            value = Json{{"text", bios ? Utf8(*bios) : "?"}};
            text = bios ? Utf8(*bios) : "?";
        }
        else
        {
            const Reading& reading = session.Read(*setting->group);
            value = ReadingJson(*setting, reading);
            text = reading.Ok()
                       ? CodeText(*setting, reading.values[static_cast<size_t>(setting->slot)])
                       : "?";
        }
        if (session.AsJson())
            document[setting->name] = value;
        else
            session.Data() << Padded(setting->name) << text << '\n';
    }
}
