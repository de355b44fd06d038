// One program on the device at a time, across the whole computer: the window holds the device
// from its Connect to its Disconnect, quorvexctl for a whole command. Otherwise two programs' calls
// could interleave, one program's read-then-write of a group could undo the other's Set, and one
// program's Disconnect could end the other's session.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

enum class DeviceUser
{
    Window,     // Quorvex Utility
    Quorvexctl, // the command line
    Service,    // the service that keeps the administrator's settings
};

class IDeviceLock
{
public:
    virtual ~IDeviceLock() = default;
    // Takes the device for self, waiting up to nMilliseconds for whoever holds it, or until hStop
    // (if given) is signalled; true if taken.
    virtual bool Acquire(DeviceUser self, DWORD nMilliseconds, HANDLE hStop = nullptr) = 0;
    virtual void Release() = 0;
    // Who holds the device, after Acquire failed; nullopt when it cannot be told.
    virtual std::optional<DeviceUser> Holder() = 0;
};

// The machine-wide lock, unless a test has put its own in place (nullptr puts it back).
IDeviceLock& DeviceLock();
void SetDeviceLock(IDeviceLock* pLock);

// "the Quorvex Utility window", "quorvexctl", "the Quorvex Utility service" or "another program",
// for messages.
std::wstring HolderText(std::optional<DeviceUser> holder);
