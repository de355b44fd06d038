// The administrator's policy as a test sets it: under a key of this process's own in both hives,
// which the programs read instead of the real one while the object lives.
#pragma once

#include <windows.h>

#include <string>

#include "device/ChangePolicy.h"

class TestPolicy
{
public:
    TestPolicy()
        : m_key(L"SOFTWARE\\QuorvexTests\\Policy-" + std::to_wstring(::GetCurrentProcessId()))
    {
        Clear();
        SetPolicyKey(m_key);
    }
    ~TestPolicy()
    {
        Clear();
        SetPolicyKey(kPolicyKey);
    }
    TestPolicy(const TestPolicy&) = delete;
    TestPolicy& operator=(const TestPolicy&) = delete;

    void Dword(HKEY root, DWORD value) { Write(root, REG_DWORD, &value, sizeof value); }
    // A value of the wrong type, as a mistyped policy would leave it.
    void String(HKEY root, const wchar_t* text)
    {
        Write(root, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    }
    void Clear()
    {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            ::RegDeleteKeyW(root, m_key.c_str());
    }

private:
    void Write(HKEY root, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ::RegCreateKeyExW(root, m_key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr);
        ::RegSetValueExW(key, kReadOnlyValue, 0, type, static_cast<const BYTE*>(data), size);
        ::RegCloseKey(key);
    }

    std::wstring m_key;
};
