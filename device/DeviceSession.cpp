#include "device/DeviceSession.h"

#include "device/Quorvex.h"

bool DeviceSession::Fail(DeviceFailure::Step step, std::wstring text)
{
    m_failure.step = step;
    m_failure.text = std::move(text);
    return false;
}

bool DeviceSession::Load(const std::function<std::wstring()>& load)
{
    std::wstring problem = load();
    return problem.empty() || Fail(DeviceFailure::Library, std::move(problem));
}

bool DeviceSession::Take(DWORD nWaitMs, HANDLE hStop)
{
    m_bHeld = DeviceLock().Acquire(m_self, nWaitMs, hStop);
    if (m_bHeld)
        return true;
    if (hStop && ::WaitForSingleObject(hStop, 0) == WAIT_OBJECT_0)
        return Fail(DeviceFailure::Stopped);
    m_failure.holder = DeviceLock().Holder();
    return Fail(DeviceFailure::Busy, HolderText(m_failure.holder));
}

bool DeviceSession::Connect()
{
    m_bConnectCalled = true;
    if (::Connect() != 1)
        return Fail(DeviceFailure::Connect, L"Connect to device failed!!!");
    m_bConnected = true;
    // Whoever takes the device first puts back what a cut-off change left, before it reads.
    m_recovery = RecoverCutChanges();
    return true;
}

void DeviceSession::Close()
{
    // Without the device, a Disconnect could end the session of the program that holds it.
    if (m_bConnected || (m_bConnectCalled && m_closing == DisconnectAlways))
        Disconnect();
    m_bConnectCalled = m_bConnected = false;
    if (m_bHeld)
        DeviceLock().Release();
    m_bHeld = false;
}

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
