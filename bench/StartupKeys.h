// The start-up probe's figures: it prints "<run>.<key>_ms" and "<run>.<key>_mb" lines, and the
// report reads them by the same names.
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
// One control of a kind, created in a hidden dialog.
inline constexpr char kCombo[] = "combo";
inline constexpr char kEdit[] = "edit";
inline constexpr char kLabel[] = "label";
inline constexpr char kButton[] = "button";
} // namespace StartupKey

// What the probe builds in one process, each alone, so that none runs with another's caches warm:
// the argument that asks for it and the name its figures are printed under.
struct ProbeRun
{
    const wchar_t* argument;
    const char* name;
};
inline constexpr ProbeRun kProbeTemplates{L"templates", "templates"};
inline constexpr ProbeRun kProbeWindow{L"window", "window"};
// The device session alone, as the window opens it: its share of the window's start-up.
inline constexpr ProbeRun kProbeSession{L"session", "session"};
