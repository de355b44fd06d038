// One program's time with the device, the same for the window and quorvexctl: it makes the
// library callable, takes the device lock, connects and puts back a change another program could
// not finish; at its end it disconnects and lets the device go, however the program ends. The
// programs only present what it found: the window in its status line and message boxes,
// quorvexctl in its messages, exit codes and JSON.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "device/ChangePolicy.h"
#include "device/ChangeRecord.h"
#include "device/DeviceLock.h"

// Why a session did not open. Each program words it for its user.
struct DeviceFailure
{
    enum Step
    {
        None,
        Library, // text: what is wrong with Quorvex.dll and what to do
        Busy,    // holder: who has the device, when it can be told
        Stopped, // the user asked to stop while the session waited for the device
        Connect, // the device did not answer Connect
    };
    Step step = None;
    std::wstring text;
    std::optional<DeviceUser> holder;
};

class DeviceSession
{
public:
    // The window goes on after a failed Connect (its pages read whatever Connect returned) and so
    // closes with Disconnect whatever Connect returned; quorvexctl ends at a failed Connect and
    // sends nothing more.
    enum Closing
    {
        DisconnectAlways,
        DisconnectIfConnected,
    };
    DeviceSession(DeviceUser self, Closing closing) : m_self(self), m_closing(closing) {}
    ~DeviceSession() { Close(); }
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Makes the library callable; load returns what is wrong, or nothing.
    bool Load(const std::function<std::wstring()>& load);
    // Waits up to nWaitMs for whoever holds the device, or until hStop (if given) is signalled.
    bool Take(DWORD nWaitMs, HANDLE hStop = nullptr);
    // Connects and, before the program's own work, puts back what a cut-off change left
    // (Recovered). Only with the device taken.
    bool Connect();
    void Close();

    // Failures go to the Windows event log too once this is called: a program that only reads
    // writes none.
    void ReportFailures() { m_bReportFailures = true; }

    const DeviceFailure& Failure() const { return m_failure; }
    const Recovery& Recovered() const { return m_recovery; }

    // The administrator's policies, read once, when first asked.
    bool ChangesOff();
    const SettingsPolicy& Policy();

private:
    bool Fail(DeviceFailure::Step step, std::wstring text = {});

    DeviceUser m_self;
    Closing m_closing;
    bool m_bHeld = false;
    bool m_bConnectCalled = false;
    bool m_bConnected = false;
    bool m_bReportFailures = false;
    DeviceFailure m_failure;
    Recovery m_recovery;
    std::optional<bool> m_bChangesOff;
    std::optional<SettingsPolicy> m_policy;
};
