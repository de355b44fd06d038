// Fleet administrators decide whether a driver may change the device: a DWORD ReadOnly under
// HKLM\SOFTWARE\Policies\Quorvex\Quorvex Utility (Group Policy, packaging/Quorvex_Utility.admx), or
// the same under HKCU; the machine's value wins. 1 turns every change off in both programs; a
// value of another type counts as missing.
#pragma once

#include <string>

inline constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Policies\\Quorvex\\Quorvex Utility";
inline constexpr wchar_t kReadOnlyValue[] = L"ReadOnly";
inline constexpr wchar_t kChangesTurnedOff[] = L"Changes are turned off by the administrator.";

bool ChangesTurnedOff();

// Tests read the policy under a key of their own, in both hives.
void SetPolicyKey(const std::wstring& key);
