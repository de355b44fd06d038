// The Quorvex Utility service: quorvexctl.exe as Windows starts it, with the one argument
// "service". It keeps the device as the administrator's "Vehicle settings" policy says, at start
// and at every change of the policy, and puts back a change that was cut off.
#pragma once

#include <windows.h>

#include <ostream>

// Windows' service name of this build: each architecture's package installs its own.
extern const wchar_t kServiceName[];

// Runs the service until Windows stops it. Started any other way, it says so on err.
int RunService(std::ostream& err);

// The work, on the service's own thread, until hStop is signalled: waits for the policy's key to
// change, never for a timer, except to try a failing device again.
void KeepVehicleSettings(HANDLE hStop);
