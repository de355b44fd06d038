#include "device/Quorvex.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/Afx.h"

QuorvexFunctions g_quorvex;

#define QUORVEX_FORWARD(result, name, parameters, arguments)                                       \
    result name parameters                                                                         \
    {                                                                                              \
        return g_quorvex.name arguments;                                                           \
    }
QUORVEX_OPERATIONS(QUORVEX_FORWARD)
#undef QUORVEX_FORWARD

namespace
{
std::wstring SystemMessage(DWORD error)
{
    wchar_t* pText = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&pText), 0, nullptr);
    std::wstring text = length ? std::wstring(pText, length) : std::wstring();
    ::LocalFree(pText);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text + L" (error " + std::to_wstring(error) + L")";
}

bool Fail(const std::wstring& text)
{
    AfxShowMessageBox(nullptr, text.c_str(), AfxGetAppName(), MB_OK | MB_ICONERROR);
    return false;
}
bool MissingExport(const char* pszName)
{
    std::wstring name(pszName, pszName + strlen(pszName));
    return Fail(L"Quorvex.dll does not provide the operation " + name +
                L". The library does not belong to this program.");
}
} // namespace

bool LoadQuorvexLibrary()
{
    HMODULE hLibrary =
        ::LoadLibraryExW(L"Quorvex.dll", nullptr,
                         LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!hLibrary)
    {
        DWORD error = ::GetLastError();
        if (error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
            return Fail(L"Quorvex.dll was not found. It must be in the program's folder or in the "
                        L"Windows system folder.");
        return Fail(L"Quorvex.dll could not be loaded: " + SystemMessage(error));
    }

    QuorvexFunctions functions{};
#define QUORVEX_RESOLVE(result, name, parameters, arguments)                                       \
    functions.name = reinterpret_cast<decltype(functions.name)>(                                   \
        reinterpret_cast<void*>(::GetProcAddress(hLibrary, #name)));                               \
    if (!functions.name)                                                                           \
    {                                                                                              \
        ::FreeLibrary(hLibrary);                                                                   \
        return MissingExport(#name);                                                               \
    }
    QUORVEX_OPERATIONS(QUORVEX_RESOLVE)
#undef QUORVEX_RESOLVE

    g_quorvex = functions;
    // Never freed: the library stays loaded for the rest of the run, the table points into it.
    // cppcheck-suppress resourceLeak
    return true;
}
