/*
 * Reads the administrator's policy from the registry's 64-bit view: the ReadOnly and ReportOnly
 * DWORDs, and the Settings subkey's values turned into setting codes through FindSetting and
 * ParseValue. Every read goes under g_key, which SetPolicyKey can redirect. ReadSettingsPolicy
 * enumerates every value of the subkey, keeps each one Take accepts and records a problem naming
 * each one it rejects. PolicyWatch asks Windows to signal its auto-reset event on the next change
 * under the policy key, or under its nearest existing parent; the request fires once, so Arm must
 * be called again after each signal.
 */
#include "device/ChangePolicy.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "device/PcClock.h"

namespace
{
// The key under both hives that every read and PolicyWatch uses; it starts as kPolicyKey and
// SetPolicyKey replaces it.
std::wstring g_key = kPolicyKey;

// Group Policy writes the 64-bit view; a 32-bit program on 64-bit Windows must read it too.
HKEY OpenPolicy(HKEY root, const std::wstring& subkey)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

// A missing key, a missing value, a type other than REG_DWORD or a size other than four bytes each
// give nullopt, so a REG_SZ ReadOnly counts as absent.
std::optional<DWORD> DwordValue(HKEY root, LPCWSTR name)
{
    const HKEY key = OpenPolicy(root, g_key);
    if (!key)
        return std::nullopt;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG result =
        ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return std::nullopt;
    return value;
}

// The value's text as the administrator wrote it, for messages: a registry string need not end
// in a zero, and one far longer than any value's text is shown by its start.
std::string TextOfData(const std::vector<BYTE>& data, DWORD size)
{
    constexpr size_t kShown = 60;
    // The size is in bytes, so an odd last byte is dropped; cutting at the first zero turns 8
    // bytes holding "abc" and a zero into "abc", and a 70-character text is shown as its first 60
    // followed by "...".
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    text.resize(std::wcslen(text.c_str()));
    return Utf8(text.size() > kShown ? text.substr(0, kShown) + L"..." : text);
}

// The setting a value sets, or why the value is ignored.
std::string Take(const std::wstring& wideName, DWORD type, const std::vector<BYTE>& data,
                 DWORD size, SettingsPolicy& policy)
{
    const std::string name = Utf8(wideName);
    const Setting* setting = FindSetting(name);
    if (!setting)
        return "no setting has that name (quorvexctl help settings lists them)";
    if (!setting->Writable())
        return std::string(setting->name) + " cannot be set";
    std::string value;
    // A DWORD becomes its decimal text, for example 2 becomes "2", so both value types pass
    // through the same ParseValue.
    if (type == REG_DWORD && size == sizeof(DWORD))
        value = std::to_string(*reinterpret_cast<const DWORD*>(data.data()));
    else if (type == REG_SZ)
        value = TextOfData(data, size);
    else
        return "it is neither the value's text (REG_SZ) nor its code (REG_DWORD)";
    const std::optional<int> code = ParseValue(*setting, value);
    if (!code)
        return "\"" + value + "\" is not allowed; allowed values: " + AllowedValues(*setting);
    // Only accepted values are kept; returning an empty reason tells ReadSettingsPolicy that
    // nothing is wrong with this one.
    policy.values.push_back({setting, *code});
    return {};
}
} // namespace

bool ChangesTurnedOff()
{
    // A machine value wins whenever it exists, even 0: a machine ReadOnly of 0 overrides a user
    // ReadOnly of 1.
    if (const std::optional<DWORD> machine = DwordValue(HKEY_LOCAL_MACHINE, kReadOnlyValue))
        return *machine != 0;
    if (const std::optional<DWORD> user = DwordValue(HKEY_CURRENT_USER, kReadOnlyValue))
        return *user != 0;
    return false;
}

bool ReportOnly()
{
    // Read from the machine hive only; a missing or mistyped value counts as 0.
    return DwordValue(HKEY_LOCAL_MACHINE, kReportOnlyValue).value_or(0) != 0;
}

// An auto-reset event, created unsignalled, that RegNotifyChangeKeyValue signals.
PolicyWatch::PolicyWatch() : m_hChanged(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

PolicyWatch::~PolicyWatch()
{
    if (m_key)
        ::RegCloseKey(m_key);
    ::CloseHandle(m_hChanged);
}

// Each call drops the key of the previous call and opens again, so a policy key created since the
// last signal is watched from now on.
bool PolicyWatch::Arm()
{
    if (m_key)
        ::RegCloseKey(m_key);
    m_key = nullptr;
    for (std::wstring path = g_key; !path.empty() && !m_key;)
    {
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_NOTIFY | KEY_WOW64_64KEY,
                            &m_key) != ERROR_SUCCESS)
        {
            // Cleared because the loop's condition tests m_key; then one level is dropped, so
            // "SOFTWARE\Policies\Quorvex\Quorvex Utility" is followed by
            // "SOFTWARE\Policies\Quorvex", and so on until the path is empty.
            m_key = nullptr;
            const size_t parent = path.rfind(L'\\');
            path = parent == std::wstring::npos ? L"" : path.substr(0, parent);
        }
    }
    // The whole subtree is watched for added, removed and rewritten values, asynchronously: the
    // call returns at once and the event is signalled later.
    return m_key && ::RegNotifyChangeKeyValue(m_key, TRUE,
                                              REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                              m_hChanged, TRUE) == ERROR_SUCCESS;
}

std::optional<int> SettingsPolicy::CodeOf(const Setting& setting) const
{
    // Matched by pointer identity; nullopt when the policy does not set this setting.
    const auto found =
        std::find_if(values.begin(), values.end(),
                     [&](const PolicyValue& value) { return value.setting == &setting; });
    return found == values.end() ? std::nullopt : std::optional<int>(found->code);
}

SettingsPolicy ReadSettingsPolicy()
{
    SettingsPolicy policy;
    // Without a Settings subkey the policy is empty and has no problems.
    const HKEY key = OpenPolicy(HKEY_LOCAL_MACHINE, g_key + L"\\" + kSettingsPolicySubkey);
    if (!key)
        return policy;
    // Far longer than any setting's name or text: a longer value is said by its start.
    constexpr DWORD kMaxName = 256;
    constexpr DWORD kMaxData = 1024;
    for (DWORD index = 0;; ++index)
    {
        // Fresh buffers for each index, since RegEnumValueW overwrites the lengths it is given;
        // the name buffer has room for its terminating zero.
        wchar_t name[kMaxName + 1] = {};
        DWORD nameLength = kMaxName + 1;
        DWORD type = 0;
        std::vector<BYTE> data(kMaxData + sizeof(wchar_t), 0);
        DWORD size = kMaxData;
        const LONG result =
            ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        std::string problem;
        // The name or the data did not fit within the buffers, so the value is reported rather
        // than read in part.
        if (result == ERROR_MORE_DATA)
            problem = "it is longer than any setting's name or value";
        else if (result != ERROR_SUCCESS)
            problem = "it cannot be read: " + Utf8(SystemMessage(static_cast<DWORD>(result)));
        else
            problem = Take(name, type, data, size, policy);
        // Each rejected value adds exactly one problem and the enumeration goes on, so one bad
        // value never hides the others.
        if (!problem.empty())
            policy.problems.push_back("the policy value \"" + Utf8(name) +
                                      "\" is ignored: " + problem);
    }
    ::RegCloseKey(key);
    // The model's settings lie in one array, in its order.
    std::sort(policy.values.begin(), policy.values.end(),
              [](const PolicyValue& a, const PolicyValue& b) { return a.setting < b.setting; });
    return policy;
}

void SetPolicyKey(const std::wstring& key)
{
    g_key = key;
}
