// The start-up probe's figures: it prints "parts.<key>_ms" and "parts.<key>_mb" lines, and the
// report reads them by the same keys.
#pragma once

namespace StartupKey
{
inline constexpr char kEntry[] = "entry";            // process start to the entry point
inline constexpr char kControls[] = "controls_init"; // common controls initialised
inline constexpr char kLibrary[] = "library";        // Quorvex.dll loaded as the program does
inline constexpr char kTemplates[] = "templates";    // the six templates, procedures doing nothing
inline constexpr char kWindow[] = "window";          // the real main window created
inline constexpr char kFirstPaint[] = "first_paint"; // the messages waiting after it, handled
inline constexpr char kLock[] = "device_lock";       // the device session: the lock taken
inline constexpr char kConnect[] = "connect";        // connected, a cut-off change looked for
inline constexpr char kPolicy[] = "policy";          // the administrator's policies read
} // namespace StartupKey

// What the probe builds in one process: each alone, so that neither runs with the other's caches
// warm.
inline constexpr wchar_t kProbeTemplates[] = L"templates";
inline constexpr wchar_t kProbeWindow[] = L"window";
// The device session alone, as the window opens it: its share of the window's start-up.
inline constexpr wchar_t kProbeSession[] = L"session";
