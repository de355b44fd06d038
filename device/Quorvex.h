// The device library Quorvex.dll as the program calls it: its 42 operations
// (device/QuorvexOperations.h) exactly as it exports them. On x64 there is one calling
// convention; on x86 the maker's is unknown, so the calls work with __cdecl and __stdcall alike
// and the names are found undecorated or as _Name@N (see Quorvex.cpp).
#pragma once

#include <string>

// The callback is __cdecl on purpose. On x86 a library of the other convention gets it wrong one
// way or the other, and only this way is harmless:
// - a __stdcall library calling a __cdecl callback expects the callback to pop its argument; it is
//   left on the library's stack instead: 4 bytes below everything the library holds, which
//   nothing reads again, and a caller that keeps its frame in EBP (which both conventions
//   preserve) drops them when it returns;
// - a __cdecl library calling a __stdcall callback would have the argument popped twice: its stack
//   pointer would end 4 bytes above its own live data, and the next push or call would overwrite
//   that data.
// On x64 there is only one convention and the keyword changes nothing.
typedef void(__cdecl* SystemAlarmCallBackProc)(int alarmBits);

#include "device/QuorvexOperations.h"

// The program calls the operations as ordinary functions; they forward to the loaded library.
#define QUORVEX_DECLARE(result, name, parameters, arguments) result name parameters;
QUORVEX_OPERATIONS(QUORVEX_DECLARE)
#undef QUORVEX_DECLARE

// Where the calls go: the library's exports, or a test's fake device.
struct QuorvexFunctions
{
#define QUORVEX_POINTER(result, name, parameters, arguments) result(*name) parameters;
    QUORVEX_OPERATIONS(QUORVEX_POINTER)
#undef QUORVEX_POINTER
};

extern QuorvexFunctions g_quorvex;

// How the library is looked for: with the LOAD_LIBRARY_SEARCH_ flags where the system knows them,
// else by full path. Tests choose each in turn; the program leaves it Automatic.
enum class LibrarySearch
{
    Automatic,
    Flags,
    FullPaths,
};
void SetLibrarySearch(LibrarySearch search);

// Loads Quorvex.dll from the program's own folder or System32 only, never the current folder or
// PATH, and resolves every export. Nothing, or what is wrong and what to do: the file or the
// export missing, or the library built for the other architecture. The caller says so (the
// window in a message box, quorvexctl on standard error) and ends.
std::wstring LoadQuorvexLibrary();

// The machine a PE file is built for (an IMAGE_FILE_MACHINE_ value), or 0 if it is no PE file: the
// loader names a library of the other architecture with it, the 32-bit service finds with it
// whether the 64-bit System32 holds a 64-bit library.
unsigned short ImageMachine(const std::wstring& path);
