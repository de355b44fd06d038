#include "device/Quorvex.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "device/Text.h"

QuorvexFunctions g_quorvex;

#if defined(__i386__)
// Calls function with count 32-bit arguments pushed right to left and returns EAX. The stack
// pointer is kept in EBP across the call and restored from it, so the caller's stack is the same
// whether the callee popped its arguments (__stdcall) or left them (__cdecl). The arguments end
// 16-byte aligned at the call, as compilers that use SSE on the stack expect.
extern "C" int QuorvexCallX86(const void* function, const int* arguments, int count);
asm(R"(
    .text
    .globl _QuorvexCallX86
_QuorvexCallX86:
    pushl %ebp
    movl %esp, %ebp
    movl 16(%ebp), %ecx
    movl 12(%ebp), %edx
    leal (,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
    addl %eax, %esp
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret
)");
#endif

namespace
{
// One operation of the table, called with its own arguments.
template <class Function> struct Operation;
template <class Result, class... Parameters> struct Operation<Result (*)(Parameters...)>
{
    Result (*function)(Parameters...);

    Result operator()(Parameters... arguments) const
    {
#if defined(__i386__)
        const std::array<int, sizeof...(Parameters)> slots{StackSlot(arguments)...};
        const int eax = QuorvexCallX86(reinterpret_cast<const void*>(function), slots.data(),
                                       static_cast<int>(slots.size()));
        if constexpr (std::is_same_v<Result, bool>)
            return (eax & 0xFF) != 0; // a bool comes back in AL alone
        else
            return eax;
#else
        return function(arguments...);
#endif
    }

    // The size of the arguments on an x86 stack, as a decorated __stdcall name gives it.
    static constexpr int kArgumentBytes = 4 * static_cast<int>(sizeof...(Parameters));

private:
    template <class T> static int StackSlot(T value)
    {
        if constexpr (std::is_pointer_v<T>)
            return static_cast<int>(reinterpret_cast<intptr_t>(value));
        else
            return value;
    }
};
} // namespace

#define QUORVEX_FORWARD(result, name, parameters, arguments)                                       \
    result name parameters                                                                         \
    {                                                                                              \
        return Operation<decltype(g_quorvex.name)>{g_quorvex.name} arguments;                      \
    }
QUORVEX_OPERATIONS(QUORVEX_FORWARD)
#undef QUORVEX_FORWARD

namespace
{
std::wstring MissingExport(const char* pszName)
{
    std::wstring name(pszName, pszName + strlen(pszName));
    return L"Quorvex.dll does not provide the operation " + name +
           L". The library does not belong to this program.";
}

// The Quorvex.dll the loader tried: the one in the program's folder, else the system folder's.
std::wstring LibraryPath()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring own(path, length);
    own.replace(own.find_last_of(L'\\') + 1, std::wstring::npos, L"Quorvex.dll");
    if (::GetFileAttributesW(own.c_str()) != INVALID_FILE_ATTRIBUTES)
        return own;
    ::GetSystemDirectoryW(path, MAX_PATH);
    return std::wstring(path) + L"\\Quorvex.dll";
}

#if defined(__i386__)
constexpr WORD kOwnMachine = IMAGE_FILE_MACHINE_I386;
#else
constexpr WORD kOwnMachine = IMAGE_FILE_MACHINE_AMD64;
#endif

// A 64-bit program cannot load a 32-bit library, nor the reverse: the technician needs the other
// build of this program, and must be told so rather than be shown a system error. Empty when the
// library is not of the other architecture.
std::wstring ArchitectureMismatch(const std::wstring& path)
{
    const WORD machine = ImageMachine(path);
    if (machine == kOwnMachine ||
        (machine != IMAGE_FILE_MACHINE_I386 && machine != IMAGE_FILE_MACHINE_AMD64))
        return {};
    if (machine == IMAGE_FILE_MACHINE_I386)
        return L"The Quorvex.dll installed on this computer (" + path +
               L") is a 32-bit library, and this Quorvex Utility is the 64-bit one, which "
               L"cannot use it. Install and start the 32-bit (x86) Quorvex Utility instead.";
    return L"The Quorvex.dll installed on this computer (" + path +
           L") is a 64-bit library, and this Quorvex Utility is the 32-bit one, which cannot "
           L"use it. Install and start the 64-bit (x64) Quorvex Utility instead.";
}

// An x86 library may export a __stdcall operation under its decorated name, _Name@N.
FARPROC FindExport(HMODULE hLibrary, const char* pszName, int nArgumentBytes)
{
    if (FARPROC function = ::GetProcAddress(hLibrary, pszName))
        return function;
    const std::string decorated = "_" + std::string(pszName) + "@" + std::to_string(nArgumentBytes);
    return ::GetProcAddress(hLibrary, decorated.c_str());
}
} // namespace

namespace
{
LibrarySearch s_search = LibrarySearch::Automatic;

// Windows 7 and Vista know the LOAD_LIBRARY_SEARCH_ flags only with update KB2533623 (without it
// they are an invalid parameter); AddDllDirectory came with them and is the documented test.
bool SearchFlagsKnown()
{
    if (s_search != LibrarySearch::Automatic)
        return s_search == LibrarySearch::Flags;
    const HMODULE hKernel = ::GetModuleHandleW(L"kernel32.dll");
    return hKernel && ::GetProcAddress(hKernel, "AddDllDirectory");
}

// Quorvex.dll from the program's folder, else from the system folder, never from the current
// folder or PATH; nullptr with the error set when neither has a usable one.
HMODULE LoadFromOwnOrSystemFolder()
{
    if (SearchFlagsKnown())
        return ::LoadLibraryExW(L"Quorvex.dll", nullptr,
                                LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // By full path, as the flags would search: the first folder that holds the file is the one.
    // The library's own dependencies are looked up beside it, and not in the current folder.
    ::SetDllDirectoryW(L"");
    const std::wstring path = LibraryPath();
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        ::SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
} // namespace

void SetLibrarySearch(LibrarySearch search)
{
    s_search = search;
}

std::wstring LoadQuorvexLibrary()
{
    HMODULE hLibrary = LoadFromOwnOrSystemFolder();
    if (!hLibrary)
    {
        DWORD error = ::GetLastError();
        if (error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
            return L"Quorvex.dll was not found. It must be in the program's folder or in the "
                   L"Windows system folder.";
        const std::wstring mismatch = ArchitectureMismatch(LibraryPath());
        if (!mismatch.empty())
            return mismatch;
        return L"Quorvex.dll could not be loaded: " + SystemMessage(error);
    }

    QuorvexFunctions functions{};
#define QUORVEX_RESOLVE(result, name, parameters, arguments)                                       \
    functions.name = reinterpret_cast<decltype(functions.name)>(reinterpret_cast<void*>(           \
        FindExport(hLibrary, #name, Operation<decltype(functions.name)>::kArgumentBytes)));        \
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
    return {};
}

unsigned short ImageMachine(const std::wstring& path)
{
    HANDLE hFile = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 0;
    IMAGE_DOS_HEADER dos = {};
    DWORD signature = 0;
    WORD machine = 0;
    DWORD read = 0;
    const bool ok =
        ::ReadFile(hFile, &dos, sizeof dos, &read, nullptr) && read == sizeof dos &&
        dos.e_magic == IMAGE_DOS_SIGNATURE &&
        ::SetFilePointer(hFile, dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
        ::ReadFile(hFile, &signature, sizeof signature, &read, nullptr) &&
        read == sizeof signature && signature == IMAGE_NT_SIGNATURE &&
        ::ReadFile(hFile, &machine, sizeof machine, &read, nullptr) && read == sizeof machine;
    ::CloseHandle(hFile);
    return ok ? machine : 0;
}
