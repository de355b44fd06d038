// A program the tests and the benchmark start and watch from outside: its environment and folder,
// its output caught in files, bounded waits, and its windows. It is ended if still running when
// the object goes.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ChildOptions
{
    std::wstring arguments;
    std::wstring folder; // the working folder; empty: the program's own
    // Set for the child alone (an empty value removes the variable); the rest it inherits.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    // Standard output and error go to files, not pipes: Wine's helper processes may inherit a
    // pipe's write end and keep it open after the program has ended.
    bool captureOutput = false;
    std::wstring input;  // a file read as standard input; none if empty
    bool console = true; // false: no console window (CREATE_NO_WINDOW)
};

class Child
{
public:
    Child(const std::wstring& program, ChildOptions options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_process.hProcess != nullptr; }
    DWORD StartError() const { return m_startError; }
    DWORD Id() const { return m_process.dwProcessId; }
    HANDLE Handle() const { return m_process.hProcess; }
    ULONGLONG StartTick() const { return m_startTick; }
    bool Running() const;
    bool WaitForExit(DWORD timeoutMs) const;
    DWORD ExitCode() const;
    void Kill();
    // What it wrote, once it has ended (captureOutput only); \r\n read as \n.
    std::string Out() const;
    std::string Err() const;

private:
    PROCESS_INFORMATION m_process = {};
    DWORD m_startError = 0;
    ULONGLONG m_startTick = 0;
    std::wstring m_outPath;
    std::wstring m_errPath;
};

enum class Poll
{
    Ready,
    Ended, // the program ended first
    TimedOut,
};

// Asks ready() every stepMs until it holds, the program (if given) ends, or the time is up.
Poll PollUntil(const Child* child, DWORD timeoutMs, const std::function<bool()>& ready,
               DWORD stepMs = 50);

struct CommandOutput
{
    bool started = false;
    bool ended = false; // within the time allowed; otherwise it was ended by force
    DWORD code = 0;
    std::string out;
    std::string err;
    ULONGLONG milliseconds = 0;
};

// Runs a console program to its end as a script would: arguments in; standard output, standard
// error and the exit code out.
CommandOutput RunCommand(const std::wstring& program, ChildOptions options, DWORD timeoutMs);

// The simulator's flash file and scenario, for ChildOptions::environment, and the folder of the
// programs' change records for that vehicle.
std::vector<std::pair<std::wstring, std::wstring>> Simulated(const std::wstring& flash,
                                                             const std::wstring& scenario);

// Another process's windows, reached with the messages that are safe between processes, each
// answered within timeoutMs or not at all (a hung program is not waited for).
std::optional<LRESULT> SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT timeoutMs);
// WM_GETTEXT, not GetWindowText: for another process's control only the message gives the text.
std::optional<std::wstring> TextOf(HWND window, UINT timeoutMs);
// Chooses a tab as a click does: the tab control selects it and notifies its parent.
bool ChooseTab(HWND tabControl, int index, UINT timeoutMs);

// Other programs may show a window with the same caption at the same time: these match the
// process too. The visible top-level dialogs of the process, and its unowned one with the caption.
std::vector<HWND> TopLevelDialogs(DWORD process);
HWND VisibleMainWindow(DWORD process, const wchar_t* caption);
