// What fleet administrators decide, under HKLM\SOFTWARE\Policies\Quorvex\Quorvex Utility (Group
// Policy or Intune, packaging/Quorvex_Utility.admx):
// - whether a technician may change the device: a DWORD ReadOnly there, or the same under HKCU;
//   the machine's value wins. 1 turns every change off in both programs; a value of another type
//   counts as missing.
// - what the device holds: one value per writable setting in the subkey Settings (machine only:
//   the device belongs to the computer), named as in profiles and holding the value's text
//   (REG_SZ) or its code (REG_DWORD).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/Settings.h"

inline constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Policies\\Quorvex\\Quorvex Utility";
inline constexpr wchar_t kReadOnlyValue[] = L"ReadOnly";
// A DWORD under the machine's key: 1 has the service only compare the device with the settings
// policy and report the differences, for compliance reports.
inline constexpr wchar_t kReportOnlyValue[] = L"ReportOnly";
inline constexpr wchar_t kSettingsPolicySubkey[] = L"Settings";
inline constexpr wchar_t kChangesTurnedOff[] = L"Changes are turned off by the administrator.";
inline constexpr wchar_t kSetByAdministrator[] = L"Some settings are set by your administrator.";

bool ChangesTurnedOff();
bool ReportOnly();

struct PolicyValue
{
    const Setting* setting;
    int code;
};

struct SettingsPolicy
{
    std::vector<PolicyValue> values;   // in the model's order
    std::vector<std::string> problems; // one for each value ignored, naming it

    std::optional<int> CodeOf(const Setting& setting) const;
};

// A value that names no writable setting, or holds no value of it, is said and ignored: the
// others still hold.
SettingsPolicy ReadSettingsPolicy();

// Signals its event at the next change under the policy's key, or, while that key does not
// exist, under the nearest of its parents that does: Windows tells of the change, nothing polls.
// Arm again after each signal (and before reading the policy, so that no change is missed).
class PolicyWatch
{
public:
    PolicyWatch();
    ~PolicyWatch();
    PolicyWatch(const PolicyWatch&) = delete;
    PolicyWatch& operator=(const PolicyWatch&) = delete;

    bool Arm();
    HANDLE Changed() const { return m_hChanged; }

private:
    HKEY m_key = nullptr;
    HANDLE m_hChanged;
};

// Tests read the policy under a key of their own, in both hives.
void SetPolicyKey(const std::wstring& key);
