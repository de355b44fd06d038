#include "cli/Service.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>

#include "cli/Commands.h"
#include "device/ChangePolicy.h"
#include "device/EventLog.h"
#include "device/Quorvex.h"

#ifdef _WIN64
const wchar_t kServiceName[] = L"QuorvexUtility";
#else
const wchar_t kServiceName[] = L"QuorvexUtility32";
#endif

namespace
{
constexpr wchar_t kServiceName64[] = L"QuorvexUtility";
// A device that fails is tried again after a minute, then after twice as long each time, up to
// an hour.
constexpr DWORD kFirstRetryMs = 60 * 1000;
constexpr DWORD kLastRetryMs = 60 * 60 * 1000;

SERVICE_STATUS_HANDLE s_hStatus = nullptr;
HANDLE s_hStop = nullptr;

void ReportStatus(DWORD state)
{
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted =
        state == SERVICE_RUNNING
            ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN
            : 0;
    // A change under way is put back before the service ends: a few calls of the device.
    status.dwWaitHint = state == SERVICE_STOP_PENDING ? 15000 : 0;
    ::SetServiceStatus(s_hStatus, &status);
}

DWORD WINAPI OnControl(DWORD control, DWORD, LPVOID, LPVOID)
{
    switch (control)
    {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN:
        // As Ctrl+C stops quorvexctl: nothing more is sent, and what was changed goes back.
        ReportStatus(SERVICE_STOP_PENDING);
        ::SetEvent(s_hStop);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

// A path with spaces that is not quoted lets whoever may write C:\Program.exe run as SYSTEM. The
// service puts its own right, whatever installed it.
void QuoteOwnPath()
{
    const SC_HANDLE hManager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    const SC_HANDLE hService =
        hManager
            ? ::OpenServiceW(hManager, kServiceName, SERVICE_QUERY_CONFIG | SERVICE_CHANGE_CONFIG)
            : nullptr;
    DWORD size = 0;
    if (hService)
        ::QueryServiceConfigW(hService, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    wchar_t own[MAX_PATH] = {};
    if (size > 0 && ::QueryServiceConfigW(hService, config, size, &size) &&
        config->lpBinaryPathName[0] != L'"' &&
        ::GetModuleFileNameW(nullptr, own, MAX_PATH) < MAX_PATH)
    {
        const std::wstring quoted = L"\"" + std::wstring(own) + L"\" service";
        ::ChangeServiceConfigW(hService, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                               quoted.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
    }
    if (hService)
        ::CloseServiceHandle(hService);
    if (hManager)
        ::CloseServiceHandle(hManager);
}

// Every program must meet the same change records, under the machine's ProgramData folder. A
// service's environment may name another (Wine gives services the public profile's): the service
// takes the folder Windows records for the machine.
void UseMachineProgramData()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                        L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList", 0,
                        KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    wchar_t stored[MAX_PATH] = {};
    DWORD size = sizeof stored - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result = ::RegQueryValueExW(key, L"ProgramData", nullptr, &type,
                                           reinterpret_cast<BYTE*>(stored), &size);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return;
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = ::ExpandEnvironmentStringsW(stored, folder, MAX_PATH);
    if (length > 0 && length <= MAX_PATH)
        ::SetEnvironmentVariableW(L"ProgramData", folder);
}

// On 64-bit Windows both packages may be installed. The 32-bit service leaves the device to the
// 64-bit one when that one is installed and the maker's library in the 64-bit System32 is 64-bit.
std::wstring WhyNotActing()
{
#ifdef _WIN64
    return {};
#else
    BOOL bWow64 = FALSE;
    if (!::IsWow64Process(::GetCurrentProcess(), &bWow64) || !bWow64)
        return {};
    const SC_HANDLE hManager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    const SC_HANDLE hOther =
        hManager ? ::OpenServiceW(hManager, kServiceName64, SERVICE_QUERY_STATUS) : nullptr;
    if (hOther)
        ::CloseServiceHandle(hOther);
    if (hManager)
        ::CloseServiceHandle(hManager);
    if (!hOther)
        return {};
    // From a 32-bit program, Sysnative is the 64-bit System32.
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    if (ImageMachine(std::wstring(windows) + L"\\Sysnative\\Quorvex.dll") !=
        IMAGE_FILE_MACHINE_AMD64)
        return {};
    return L"the maker's library in System32 is 64-bit, and the 64-bit Quorvex Utility service "
           L"keeps the device";
#endif
}

// What the policy asks at one moment: the service acts again only when it changes.
using Asked =
    std::tuple<std::vector<std::pair<const Setting*, int>>, std::vector<std::string>, bool>;

Asked ReadAsked()
{
    const SettingsPolicy policy = ReadSettingsPolicy();
    std::vector<std::pair<const Setting*, int>> values(policy.values.size());
    std::transform(policy.values.begin(), policy.values.end(), values.begin(),
                   [](const PolicyValue& value) { return std::pair(value.setting, value.code); });
    return {values, policy.problems, ReportOnly()};
}

// One pass, as quorvexctl's apply --policy --save (or check --policy) makes it; its outcome goes
// to the event log.
int KeepOnce(HANDLE hStop, bool bReportOnly)
{
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in;
    Console console{out, err, in, LoadQuorvexLibrary, WaitOn(hStop), hStop};
    Session session(console, false, true, -1, DeviceUser::Service);
    session.SetCommandText("the Quorvex Utility service, keeping the \"Vehicle settings\" policy");
    return KeepPolicy(session, bReportOnly);
}

void WINAPI ServiceMain(DWORD, LPWSTR*)
{
    s_hStatus = ::RegisterServiceCtrlHandlerExW(kServiceName, OnControl, nullptr);
    if (!s_hStatus)
        return;
    // Running at once: the work is this thread's, and the computer's start never waits for it.
    ReportStatus(SERVICE_RUNNING);
    QuoteOwnPath();
    UseMachineProgramData();
    KeepVehicleSettings(s_hStop);
    ReportStatus(SERVICE_STOPPED);
}
} // namespace

void KeepVehicleSettings(HANDLE hStop)
{
    if (const std::wstring why = WhyNotActing(); !why.empty())
    {
        EventLog().Write(MSG_SERVICE_STANDS_BY, {ProgramText(DeviceUser::Service), why});
        return;
    }
    PolicyWatch watch;
    std::optional<Asked> kept;
    DWORD nRetryMs = INFINITE;
    for (;;)
    {
        // Armed before the policy is read: a change in between signals at once.
        watch.Arm();
        const Asked asked = ReadAsked();
        if (!kept || asked != *kept || nRetryMs != INFINITE)
        {
            const int code = KeepOnce(hStop, std::get<2>(asked));
            if (::WaitForSingleObject(hStop, 0) == WAIT_OBJECT_0)
                return;
            // Without the library nothing changes until it is installed, and the service started
            // again: it said why, once.
            if (code == kExitNoLibrary)
                return;
            const bool bKept = code == kExitDone || code == kExitDiffers;
            kept = asked;
            nRetryMs = bKept                  ? INFINITE
                       : nRetryMs == INFINITE ? kFirstRetryMs
                                              : std::min(nRetryMs * 2, kLastRetryMs);
        }
        const HANDLE handles[] = {hStop, watch.Changed()};
        if (::WaitForMultipleObjects(2, handles, FALSE, nRetryMs) == WAIT_OBJECT_0)
            return;
    }
}

int RunService(std::ostream& err)
{
    s_hStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::wstring name = kServiceName;
    const SERVICE_TABLE_ENTRYW table[] = {{name.data(), ServiceMain}, {nullptr, nullptr}};
    if (::StartServiceCtrlDispatcherW(table))
        return kExitDone;
    err << "quorvexctl: \"service\" is how Windows starts the Quorvex Utility service ("
        << Utf8(kServiceName) << "); it is no command. \"quorvexctl help\" lists them."
        << std::endl;
    return kExitUsage;
}
