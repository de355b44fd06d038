// The administrator's policy as a test sets it: under a key of this process's own in both hives,
// which the programs read instead of the real one (as they do beside TestSeams). The settings
// policy is the machine's.
#pragma once

#include <windows.h>

#include <string>

#include "device/ChangePolicy.h"

inline std::wstring TestPolicyKey()
{
    return L"SOFTWARE\\QuorvexTests\\Policy-" + std::to_wstring(::GetCurrentProcessId());
}

class TestPolicy
{
public:
    TestPolicy() : m_key(TestPolicyKey())
    {
        Clear();
        SetPolicyKey(m_key);
    }
    // The key stays the one read: empty, it is no policy.
    ~TestPolicy() { Clear(); }
    TestPolicy(const TestPolicy&) = delete;
    TestPolicy& operator=(const TestPolicy&) = delete;

    void Dword(HKEY root, DWORD value) { Write(root, REG_DWORD, &value, sizeof value); }
    // A value of the wrong type, as a mistyped policy would leave it.
    void String(HKEY root, const wchar_t* text)
    {
        Write(root, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    }
    // A setting's value: its text, or its code.
    void SetText(const wchar_t* name, const wchar_t* text)
    {
        SetValue(name, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    }
    void SetCode(const wchar_t* name, DWORD code) { SetValue(name, REG_DWORD, &code, sizeof code); }
    void SetValue(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        Write(HKEY_LOCAL_MACHINE, m_key + L"\\" + kSettingsPolicySubkey, name, type, data, size);
    }
    // The service only compares and reports.
    void ReportOnly(DWORD value)
    {
        Write(HKEY_LOCAL_MACHINE, m_key, kReportOnlyValue, REG_DWORD, &value, sizeof value);
    }
    // The settings key with no values in it.
    void CreateSettingsKey() { Write(HKEY_LOCAL_MACHINE, m_key + L"\\" + kSettingsPolicySubkey); }

    void Clear()
    {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            ::RegDeleteTreeW(root, m_key.c_str());
    }

private:
    void Write(HKEY root, DWORD type, const void* data, DWORD size)
    {
        Write(root, m_key, kReadOnlyValue, type, data, size);
    }
    static void Write(HKEY root, const std::wstring& path, const wchar_t* name = nullptr,
                      DWORD type = 0, const void* data = nullptr, DWORD size = 0)
    {
        HKEY key = nullptr;
        ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        if (name)
            ::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        ::RegCloseKey(key);
    }

    std::wstring m_key;
};
