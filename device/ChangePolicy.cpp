#include "device/ChangePolicy.h"

#include <windows.h>

#include <optional>

namespace
{
std::wstring g_key = kPolicyKey;

std::optional<DWORD> ReadOnlyValue(HKEY root)
{
    HKEY key = nullptr;
    // Group Policy writes the 64-bit view; a 32-bit program on 64-bit Windows must read it too.
    if (::RegOpenKeyExW(root, g_key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG result = ::RegQueryValueExW(key, kReadOnlyValue, nullptr, &type,
                                           reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return std::nullopt;
    return value;
}
} // namespace

bool ChangesTurnedOff()
{
    if (const std::optional<DWORD> machine = ReadOnlyValue(HKEY_LOCAL_MACHINE))
        return *machine != 0;
    if (const std::optional<DWORD> user = ReadOnlyValue(HKEY_CURRENT_USER))
        return *user != 0;
    return false;
}

void SetPolicyKey(const std::wstring& key)
{
    g_key = key;
}
