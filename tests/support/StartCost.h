// What a process start costs on this machine, and the time limits that follow from it. A native
// start takes a fraction of a second; where 32-bit Wine is emulated it takes from about a second to
// more than a minute, and more on a busy machine. scripts/test times a program that does nothing,
// once per architecture, and passes the figures on; a wait that includes a process start allows
// kStartFactor times that cost on top of the time the work itself needs, so one limit holds on
// every kind of machine and a stuck program is still caught. tests/TimeLimits.cmake applies the
// same rule to each test's time limit.
#pragma once

#include <windows.h>

#include <cwchar>

constexpr DWORD kStartFactor = 10;

// Milliseconds a start of a program of this test's own architecture costs: as measured, or, when
// the test runs without the test command, the slowest seen (32-bit Wine emulated by an old qemu).
inline DWORD ProcessStartMs()
{
#if defined(__i386__)
    const wchar_t* name = L"QUORVEX_START_MS_X86";
    const DWORD unmeasured = 120000;
#else
    const wchar_t* name = L"QUORVEX_START_MS_X64";
    const DWORD unmeasured = 5000;
#endif
    wchar_t text[16] = {};
    const DWORD length = GetEnvironmentVariableW(name, text, 16);
    wchar_t* end = nullptr;
    const unsigned long measured = std::wcstoul(text, &end, 10);
    return length > 0 && length < 16 && *end == L'\0' && measured < 3600000 ? DWORD(measured)
                                                                            : unmeasured;
}

// A limit for work that needs workMs when healthy, after `starts` process starts.
inline DWORD StartBoundMs(DWORD workMs, DWORD starts = 1)
{
    return workMs + starts * kStartFactor * ProcessStartMs();
}
