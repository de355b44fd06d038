/*
 * Opens and closes one program's hold on the device in the order Load, Take, Connect, Close. Each
 * step that stops records why in m_failure through Fail, and that reason goes to the event log
 * only after ReportFailures was called. Connect puts back changes a cut-off program left and logs
 * them through ReportRecovery, whatever program found them. Close works from the flags that Take
 * and Connect set, so it can follow any step and run again from the destructor without doing
 * anything twice.
 */
#include "device/DeviceSession.h"

#include "device/EventLog.h"
#include "device/Quorvex.h"

namespace
{
// A cut-off change put back changed the device, so it is written whoever found it, even a
// program that only reads.
void ReportRecovery(DeviceUser self, const Recovery& recovery)
{
    if (!recovery.Found())
        return;
    const std::wstring program = ProgramText(self);
    for (const std::string& damaged : recovery.damaged)
        EventLog().Write(MSG_RECORD_DAMAGED,
                         {program, Wide(damaged) + L"; check the device's settings, then remove "
                                                   L"the record"});
    std::vector<SettingChange> changes;
    bool bRestored = false;
    for (const RecoveredSetting& found : recovery.Settings())
    {
        // A setting put back as before, or one whose left value equals its earlier value, changed
        // nothing and is left out; an unknown left value never equals before, so it is kept.
        if (found.outcome == PutBack::AsBefore || found.left == found.before)
            continue;
        bRestored = bRestored || found.outcome == PutBack::Restored;
        const Setting& setting = *found.setting;
        // An unknown left value is passed as empty text, which ChangeLines prints as "?".
        changes.push_back({setting.name, Wide(setting.label),
                           found.left ? TextOf(setting, *found.left) : L"",
                           TextOf(setting, found.before),
                           found.outcome == PutBack::Restored ? "restored" : "still different"});
    }
    const std::wstring who =
        L"the change by " +
        (recovery.program.empty() ? L"another program" : Wide(recovery.program));
    // A failed recovery outranks a restored one; with neither, only the damaged records above are
    // logged.
    if (recovery.Failed())
        EventLog().Write(MSG_CUT_OFF_NOT_PUT_BACK,
                         {program,
                          who + L" was cut off, and its settings could not all be put "
                                L"back: the vehicle needs attention",
                          ChangeLines(changes)});
    else if (bRestored)
        EventLog().Write(MSG_CUT_OFF_PUT_BACK,
                         {program, who + L" was cut off; its settings are as before it again",
                          ChangeLines(changes)});
}
} // namespace

bool DeviceSession::Fail(DeviceFailure::Step step, std::wstring text)
{
    m_failure.step = step;
    m_failure.text = std::move(text);
    // The reason is recorded even when nothing is logged. Fail always returns false, so callers
    // can end with return Fail(...).
    if (!m_bReportFailures)
        return false;
    const std::wstring program = ProgramText(m_self);
    switch (step)
    {
    case DeviceFailure::Library:
        EventLog().Write(MSG_LIBRARY_FAILED, {program, m_failure.text});
        break;
    case DeviceFailure::Busy:
        EventLog().Write(MSG_DEVICE_BUSY, {program, L"the device is in use by " + m_failure.text});
        break;
    case DeviceFailure::Connect:
        EventLog().Write(MSG_DEVICE_FAILED, {program, m_failure.text});
        break;
    case DeviceFailure::None:
    case DeviceFailure::Stopped:
        break;
    }
    return false;
}

bool DeviceSession::Load(const std::function<std::wstring()>& load)
{
    std::wstring problem = load();
    // An empty answer means the library is usable; the || means Fail runs only for a non-empty
    // one.
    return problem.empty() || Fail(DeviceFailure::Library, std::move(problem));
}

bool DeviceSession::Take(DWORD nWaitMs, HANDLE hStop)
{
    m_bHeld = DeviceLock().Acquire(m_self, nWaitMs, hStop);
    if (m_bHeld)
        return true;
    // Acquire fails both on a timeout and on hStop, and a zero-time wait tells the two apart;
    // Stopped writes no event in Fail.
    if (hStop && ::WaitForSingleObject(hStop, 0) == WAIT_OBJECT_0)
        return Fail(DeviceFailure::Stopped);
    // Asked only after the failed Acquire, as IDeviceLock::Holder expects; Fail prefixes the text
    // with "the device is in use by".
    m_failure.holder = DeviceLock().Holder();
    return Fail(DeviceFailure::Busy, HolderText(m_failure.holder));
}

bool DeviceSession::Connect()
{
    // Set before the call so that a window closing with DisconnectAlways still disconnects after a
    // failed Connect.
    m_bConnectCalled = true;
    if (::Connect() != 1)
        return Fail(DeviceFailure::Connect, L"Connect to device failed!!!");
    m_bConnected = true;
    // Whoever takes the device first puts back what a cut-off change left, before it reads.
    m_recovery = RecoverCutChanges();
    ReportRecovery(m_self, m_recovery);
    return true;
}

void DeviceSession::Close()
{
    // Without the device, a Disconnect could end the session of the program that holds it.
    if (m_bConnected || (m_bConnectCalled && m_closing == DisconnectAlways))
        Disconnect();
    // Clearing the flags makes a second Close, such as the destructor's after an explicit one, do
    // nothing.
    m_bConnectCalled = m_bConnected = false;
    if (m_bHeld)
        DeviceLock().Release();
    m_bHeld = false;
}

// The optional caches the first answer, false included, so the policy is read once per session.
bool DeviceSession::ChangesOff()
{
    if (!m_bChangesOff)
        m_bChangesOff = ChangesTurnedOff();
    return *m_bChangesOff;
}

const SettingsPolicy& DeviceSession::Policy()
{
    if (!m_policy)
        m_policy = ReadSettingsPolicy();
    return *m_policy;
}
