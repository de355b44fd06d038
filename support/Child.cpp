/*
 * Starts a child process whose environment is this process's own with given changes merged in,
 * optionally sending stdout and stderr to temporary files and reading stdin from a file. Child
 * owns the process handle: its destructor kills a child still running and deletes the capture
 * files, so Out and Err must be read first. RunCommand wraps one run to completion under a
 * timeout, and PollUntil waits on a condition while watching the child. The remaining helpers find
 * a process's visible dialog windows and query them with timed messages, so a hung window cannot
 * block the caller.
 */
#include "support/Child.h"

#include <commctrl.h>

#include <map>

#include "support/Files.h"

namespace
{
// Variable names are not case-sensitive on Windows.
struct NoCase
{
    // Case-insensitive ordering makes "Path" and "PATH" the same map key, so a change replaces the
    // inherited entry instead of adding a second one.
    bool operator()(const std::wstring& a, const std::wstring& b) const
    {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    }
};

// This process's environment with the child's own values, as CreateProcess takes it.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& changes)
{
    std::map<std::wstring, std::wstring, NoCase> variables;
    wchar_t* block = GetEnvironmentStringsW();
    // The block holds NUL-terminated entries and ends with an empty one, so each step skips an
    // entry and its terminator.
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
    {
        const std::wstring text = entry;
        // For "=C:=C:\x" the name is "=C:" and the value "C:\x"; entries with no '=' after the
        // first character are dropped.
        const size_t equals = text.find(L'=', 1); // "=C:=C:\..." entries start with '='
        if (equals != std::wstring::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    FreeEnvironmentStringsW(block);
    // An empty value removes the variable rather than setting it to empty; removing a name that is
    // absent does nothing.
    for (const auto& [name, value] : changes)
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    std::wstring result;
    for (const auto& [name, value] : variables)
        result += name + L"=" + value + L'\0';
    // Each entry already ends in NUL, so this extra one ends the whole block.
    return result + L'\0';
}

struct DialogSearch
{
    DWORD process;
    std::vector<HWND> found;
};

// A named CALLBACK, not a lambda: on x86 a lambda converts only to a __cdecl pointer.
BOOL CALLBACK CollectDialog(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Sixteen characters hold "#32770", the dialog class name; longer class names are cut short
    // and cannot match.
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (process == search->process && IsWindowVisible(window) &&
        std::wstring(className) == L"#32770")
        search->found.push_back(window);
    // Returning TRUE keeps the enumeration going over every top-level window.
    return TRUE;
}
} // namespace

Child::Child(const std::wstring& program, ChildOptions options)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // With STARTF_USESTDHANDLES all three handles are taken from startup, so output that is not
    // captured falls back to this process's own handles, and absent input is null.
    if (options.captureOutput || !options.input.empty())
    {
        startup.dwFlags = STARTF_USESTDHANDLES;
        const auto create = [&](const std::wstring& path)
        {
            return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        };
        if (options.captureOutput)
        {
            // The paths are kept so Out and Err can read the files after the child exits and the
            // destructor can delete them.
            m_outPath = NewTempFile(L"qco");
            m_errPath = NewTempFile(L"qce");
            startup.hStdOutput = create(m_outPath);
            startup.hStdError = create(m_errPath);
        }
        else
        {
            startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
            startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        }
        startup.hStdInput = options.input.empty()
                                ? nullptr
                                : CreateFileW(options.input.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              &inherit, OPEN_EXISTING, 0, nullptr);
    }
    // Quoting keeps a program path with spaces as one argument; the arguments are appended
    // unchanged.
    std::wstring commandLine = L"\"" + program + L"\" " + options.arguments;
    std::wstring environment = EnvironmentBlock(options.environment);
    const std::wstring folder = options.folder.empty() ? Folder(program) : options.folder;
    // Taken before CreateProcessW, so elapsed times include process start-up.
    m_startTick = GetTickCount64();
    // Handles are inherited only when redirection was set up; the wide environment block needs
    // CREATE_UNICODE_ENVIRONMENT.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                        startup.dwFlags ? TRUE : FALSE,
                        CREATE_UNICODE_ENVIRONMENT | (options.console ? 0 : CREATE_NO_WINDOW),
                        environment.data(), folder.c_str(), &startup, &m_process))
    {
        m_startError = GetLastError();
        // Zeroed so no handle is closed later for a process that never started.
        m_process = {};
    }
    // The child keeps its own inherited copies, so the parent closes its handles at once; the
    // files stay open until the child exits.
    if (options.captureOutput)
    {
        CloseHandle(startup.hStdOutput);
        CloseHandle(startup.hStdError);
    }
    if (startup.hStdInput)
        CloseHandle(startup.hStdInput);
    if (m_process.hThread)
        CloseHandle(m_process.hThread);
}

Child::~Child()
{
    if (Started())
    {
        Kill();
        CloseHandle(m_process.hProcess);
    }
    if (!m_outPath.empty())
        DeleteFileW(m_outPath.c_str());
    if (!m_errPath.empty())
        DeleteFileW(m_errPath.c_str());
}

bool Child::Running() const
{
    return Started() && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

bool Child::WaitForExit(DWORD timeoutMs) const
{
    return Started() && WaitForSingleObject(m_process.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

// Before exit this gives STILL_ACTIVE; if the child never started, the call fails and 0 is
// returned.
DWORD Child::ExitCode() const
{
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

void Child::Kill()
{
    if (!Running())
        return;
    // The wait of up to five seconds lets the process end before its handle is closed or its
    // capture files are deleted.
    TerminateProcess(m_process.hProcess, 9998);
    WaitForSingleObject(m_process.hProcess, 5000);
}

std::string Child::Out() const
{
    return m_outPath.empty() ? std::string() : FileText(m_outPath);
}

std::string Child::Err() const
{
    return m_errPath.empty() ? std::string() : FileText(m_errPath);
}

// ready is checked before the child, so a condition met as the child ends still counts as Ready,
// and ready is called at least once even with a zero timeout; a null child is ended only by the
// timeout.
Poll PollUntil(const Child* child, DWORD timeoutMs, const std::function<bool()>& ready,
               DWORD stepMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;)
    {
        if (ready())
            return Poll::Ready;
        if (child && !child->Running())
            return Poll::Ended;
        if (GetTickCount64() >= end)
            return Poll::TimedOut;
        Sleep(stepMs);
    }
}

CommandOutput RunCommand(const std::wstring& program, ChildOptions options, DWORD timeoutMs)
{
    options.captureOutput = true;
    options.console = false;
    Child child(program, std::move(options));
    CommandOutput output;
    output.started = child.Started();
    if (!output.started)
        return output;
    // When the wait times out, Kill ends the child and the exit code becomes 9998; milliseconds
    // includes that kill.
    output.ended = child.WaitForExit(timeoutMs);
    child.Kill();
    output.milliseconds = GetTickCount64() - child.StartTick();
    output.code = child.ExitCode();
    output.out = child.Out();
    output.err = child.Err();
    return output;
}

std::vector<std::pair<std::wstring, std::wstring>> Simulated(const std::wstring& flash,
                                                             const std::wstring& scenario)
{
    // Each simulated vehicle keeps the programs' change records of its own, beside its flash file.
    return {{L"QUORVEX_SIM_FLASH", flash},
            {L"QUORVEX_SIM_SCENARIO", scenario},
            {L"QUORVEX_CHANGE_RECORDS", flash + L".changes"}};
}

std::vector<HWND> TopLevelDialogs(DWORD process)
{
    DialogSearch search{process, {}};
    EnumWindows(CollectDialog, LPARAM(&search));
    return search.found;
}

HWND VisibleMainWindow(DWORD process, const wchar_t* caption)
{
    for (HWND window : TopLevelDialogs(process))
    {
        wchar_t text[128] = {};
        GetWindowTextW(window, text, 128);
        // An owned window is a popup of another window, so only unowned dialogs with exactly this
        // caption are matched; captions longer than 127 characters are cut short.
        if (!GetWindow(window, GW_OWNER) && std::wstring(text) == caption)
            return window;
    }
    return nullptr;
}

std::optional<LRESULT> SendWithin(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT timeoutMs)
{
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG gives up at once on a hung window; a timeout or failure gives nullopt.
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, timeoutMs, &result))
        return std::nullopt;
    return LRESULT(result);
}

std::optional<std::wstring> TextOf(HWND window, UINT timeoutMs)
{
    const std::optional<LRESULT> length = SendWithin(window, WM_GETTEXTLENGTH, 0, 0, timeoutMs);
    if (!length)
        return std::nullopt;
    // One more character for the terminator WM_GETTEXT writes; the resize drops it, since the
    // copied count leaves it out.
    std::wstring text(size_t(*length) + 1, L'\0');
    const std::optional<LRESULT> copied =
        SendWithin(window, WM_GETTEXT, text.size(), LPARAM(text.data()), timeoutMs);
    if (!copied)
        return std::nullopt;
    text.resize(size_t(*copied));
    return text;
}

bool ChooseTab(HWND tabControl, int index, UINT timeoutMs)
{
    // Without TCS_BUTTONS this selects the item and notifies the parent, as a click does.
    return SendWithin(tabControl, TCM_SETCURFOCUS, WPARAM(index), 0, timeoutMs).has_value();
}
