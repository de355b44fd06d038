// What the end-to-end programs share to run the built program with the device simulator and
// drive it from outside, as a user would: only messages that are safe between processes (window
// texts, indexes, clicks), every wait bounded; a step that fails throws, and Run reports it.
#pragma once

#include "support/Child.h"
#include "support/Files.h"
#include "support/Layout.h"
#include "tests/support/StartCost.h"
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "res/resource.h"

#include <exception>

namespace e2e
{

// Generous for Wine on a busy machine; a healthy run needs a fraction of each. Starting and ending
// the program also allow for what a process start costs here.
inline const DWORD kStartTimeoutMs = StartBoundMs(30000);
// Time for a page to fill its fields from the device. Unlike the start and exit bounds, it is not
// passed through StartBoundMs.
constexpr DWORD kFillTimeoutMs = 10000;
constexpr DWORD kShowTimeoutMs = 10000; // a page, a message box
inline const DWORD kExitTimeoutMs = StartBoundMs(10000);
// Bound for one message sent to another process; Send, Text and Select fail through NoAnswer when
// it passes.
constexpr UINT kAnswerTimeoutMs = 5000;

// The order matches kTabNames and MainWindow::pages; kTabCount sizes both.
enum Tab
{
    kSystem1,
    kSystem2,
    kIO,
    kModule,
    kEvent,
    kTabCount
};
inline const char* const kTabNames[kTabCount] = {"System 1", "System 2", "I/O", "Module", "Event"};

// The only exception Run catches; any other exception passes out of Run.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const std::string& reason)
{
    throw Failure(reason);
}

// Narrows the text and escapes line breaks, so a multi-line message box fits on one log or failure
// line. For example, a line feed becomes a backslash followed by n.
inline std::string Quoted(const std::wstring& text)
{
    std::string result = "\"";
    for (char c : Narrow(text))
        result += c == '\n'   ? std::string("\\n")
                  : c == '\r' ? std::string("\\r")
                              : std::string(1, c);
    return result + "\"";
}

// Taken when statics are initialised, so Step times count from program start.
inline const ULONGLONG g_startTick = GetTickCount64();

inline void Step(const std::string& text)
{
    // Flushed at once, so steps already taken show even if the run hangs or is killed.
    std::printf("[%5.1f s] %s\n", double(GetTickCount64() - g_startTick) / 1000.0, text.c_str());
    std::fflush(stdout);
}

inline std::wstring TempPath(const wchar_t* prefix)
{
    const std::wstring path = NewTempFile(prefix);
    if (path.empty())
        Fail("no temporary file could be made in " + Narrow(TempFolder()));
    DeleteFileW(path.c_str()); // only the unique name is wanted: the file starts out missing
    return path;
}

inline bool FileExists(const std::wstring& path)
{
    // Any readable attributes count, so a folder at that path also makes this true.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One run of the program with the simulator's flash file and scenario; ended if it is still
// running when it goes.
class Program : public Child
{
public:
    // flash and scenario reach the child only through its environment, built by Simulated;
    // arguments go on its command line.
    Program(const std::wstring& exe, const std::wstring& flash, const std::wstring& scenario,
            const std::wstring& arguments = L"")
        : Child(exe, Options(arguments, flash, scenario))
    {
        // A failed start throws at once, so any Program that exists has a started process.
        if (!Started())
            Fail("the program " + Narrow(exe) + " could not be started (error " +
                 std::to_string(StartError()) + ")");
    }
    static ChildOptions Options(const std::wstring& arguments, const std::wstring& flash,
                                const std::wstring& scenario)
    {
        ChildOptions options;
        options.arguments = arguments;
        options.environment = Simulated(flash, scenario);
        return options;
    }
    ~Program()
    {
        // Logs the process id before the base class goes, so a run left behind shows in the
        // output.
        if (Running())
            std::printf("ending the program (process %lu) that is still running\n", Id());
    }
};

// Each test sets it after constructing a Program and clears it before that Program leaves scope,
// because WaitFor reads it.
inline const Program* g_program = nullptr; // the run that waits watch, to stop early when it ends

// Polls until ready() holds; on time-out fails with what was awaited and what was last seen.
inline void WaitFor(const std::string& what, DWORD timeoutMs, const std::function<bool()>& ready,
                    const std::function<std::string()>& lastSeen = {})
{
    // lastSeen is called only when the poll did not end Ready, so the snapshot is taken only for a
    // failure message.
    const Poll poll = PollUntil(g_program, timeoutMs, ready);
    const std::string seen = lastSeen && poll != Poll::Ready ? "; last seen: " + lastSeen() : "";
    if (poll == Poll::Ended)
        Fail("the program ended (exit code " + std::to_string(g_program->ExitCode()) +
             ") while waiting for " + what + seen);
    if (poll == Poll::TimedOut)
        Fail(what + " did not happen within " + std::to_string(timeoutMs / 1000) + " s" + seen);
}

[[noreturn]] inline void NoAnswer(UINT message)
{
    char hex[16];
    // At least four hex digits; for example, WM_GETTEXT prints as 0x000D.
    std::snprintf(hex, sizeof(hex), "0x%04X", message);
    Fail(std::string("the program did not answer message ") + hex + " within " +
         std::to_string(kAnswerTimeoutMs / 1000) + " s");
}

inline LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    const std::optional<LRESULT> result =
        SendWithin(window, message, wParam, lParam, kAnswerTimeoutMs);
    if (!result)
        NoAnswer(message);
    return *result;
}

inline std::wstring Text(HWND window)
{
    const std::optional<std::wstring> text = TextOf(window, kAnswerTimeoutMs);
    if (!text)
        NoAnswer(WM_GETTEXT);
    return *text;
}

inline DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    // WaitForBox uses this to list the dialogs of the main window's process.
    GetWindowThreadProcessId(window, &process);
    return process;
}

inline HWND Control(HWND dialog, int id, const char* what)
{
    // GetDlgItem searches only direct children, so page fields need the page dialog, not the main
    // window.
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        Fail(std::string("no control ") + std::to_string(id) + " (" + what + ") was found");
    return control;
}

inline std::wstring Field(HWND page, int id)
{
    return Text(Control(page, id, "value field"));
}

inline std::string Fields(HWND page, const std::vector<int>& ids)
{
    std::string seen;
    // Comma-separated quoted values for failure messages, such as "?", "ON".
    for (int id : ids)
        seen += (seen.empty() ? "" : ", ") + Quoted(Field(page, id));
    return seen;
}

inline bool FieldsAre(HWND page, const std::vector<int>& ids,
                      const std::vector<std::wstring>& expected)
{
    // expected must hold at least as many items as ids; any item past the end of ids is ignored.
    for (size_t i = 0; i < ids.size(); ++i)
        if (Field(page, ids[i]) != expected[i])
            return false;
    return true;
}

inline bool FieldsFilled(HWND page, const std::vector<int>& ids)
{
    // Any empty field means the page is not filled yet. A "?" counts as filled;
    // ExpectNoFailedReads checks for that separately.
    for (int id : ids)
        if (Field(page, id).empty())
            return false;
    return true;
}

inline void Click(HWND dialog, int id, const char* what)
{
    // Posted: a click that opens a message box answers only when the box is closed.
    if (!PostMessageW(Control(dialog, id, what), BM_CLICK, 0, 0))
        Fail(std::string("the click on ") + what + " could not be posted");
}

// Chooses a list item by its index, the code the program sends, and checks the list shows its text.
inline void Choose(HWND page, int id, int index, const wchar_t* item, const char* what)
{
    const HWND list = Control(page, id, what);
    // CB_SETCURSEL returns the chosen index, or CB_ERR for an index out of range, which fails
    // here.
    if (Send(list, CB_SETCURSEL, WPARAM(index)) != index)
        Fail(std::string("item ") + std::to_string(index) + " of " + what + " could not be chosen");
    // A combo box's window text is the item it shows.
    const std::wstring shown = Text(list);
    if (shown != item)
        Fail(std::string("item ") + std::to_string(index) + " of " + what + " is " + Quoted(shown) +
             ", not " + Quoted(item));
}

// Field ids per page, in the order failure messages list them.
inline const std::vector<int> kSystem1Fields = {IDC_EDIT_BIOS_VERSION, IDC_EDIT_MCU_VERSION,
                                                IDC_EDIT_IGNITION,     IDC_EDIT_INPUT_VOLTAGE,
                                                IDC_EDIT_POWER_TYPE,   IDC_EDIT_VOLTAGE_LEVEL};
inline const std::vector<int> kSystem2Fields = {IDC_EDIT_POWER_OFF_DELAY, IDC_EDIT_POWER_ON_DELAY,
                                                IDC_EDIT_DELAY_OFF_TIME,  IDC_EDIT_DELAY_ON_TIME,
                                                IDC_EDIT_RTC_WAKE_UP,     IDC_EDIT_ALARM_HOUR,
                                                IDC_EDIT_ALARM_MIN,       IDC_EDIT_ALARM_SEC};
// The four outputs alone, which are also the first four entries of kIOFields.
inline const std::vector<int> kGPOFields = {IDC_EDIT_GPO1, IDC_EDIT_GPO2, IDC_EDIT_GPO3,
                                            IDC_EDIT_GPO4};
inline const std::vector<int> kIOFields = {
    IDC_EDIT_GPO1, IDC_EDIT_GPO2,        IDC_EDIT_GPO3,         IDC_EDIT_GPO4,
    IDC_EDIT_GPI1, IDC_EDIT_GPI2,        IDC_EDIT_GPI3,         IDC_EDIT_GPI4,
    IDC_EDIT_GPI5, IDC_EDIT_WAKE_ON_LAN, IDC_EDIT_EXTERNAL_12V, IDC_EDIT_PROGRAM_LED};
inline const std::vector<int> kModuleFields = {
    IDC_EDIT_WWAN1,    IDC_EDIT_WWAN_WAKEUP1, IDC_EDIT_WIFI_CN4, IDC_EDIT_WIFI_CN7,
    IDC_EDIT_SIM_CARD, IDC_EDIT_BT,           IDC_EDIT_GPS};

// The main window of one run, its tab control and the five page windows.
struct MainWindow
{
    // Filled by Find; pages is indexed by Tab and filled by FindPages.
    HWND window = nullptr;
    HWND tab = nullptr;
    HWND status = nullptr;
    HWND pages[kTabCount] = {};

    // The page windows are the tab control's child dialogs; each template has an id of its own.
    void FindPages()
    {
        // Walks only the tab control's direct children. Children that are not dialogs are skipped
        // by their class name.
        for (HWND child = GetWindow(tab, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        {
            if (ClassName(child) != L"#32770")
                continue;
            // Each page is told apart by a control that only it holds. The first test that matches
            // wins, and a dialog that matches none is ignored.
            const int page = GetDlgItem(child, IDC_LIST_EVENT)            ? kEvent
                             : GetDlgItem(child, IDC_BUTTON_SET_GPS)      ? kModule
                             : GetDlgItem(child, IDC_EDIT_GPI5)           ? kIO
                             : GetDlgItem(child, IDC_COMBO_ALARM_SEC)     ? kSystem2
                             : GetDlgItem(child, IDC_COMBO_VOLTAGE_LEVEL) ? kSystem1
                                                                          : -1;
            if (page >= 0)
                pages[page] = child;
        }
        // All five pages must be found, or Find fails naming the first one missing.
        for (int page = 0; page < kTabCount; ++page)
            if (!pages[page])
                Fail(std::string("the tab control holds no \"") + kTabNames[page] + "\" page");
    }

    static MainWindow Find(const Program& program)
    {
        MainWindow main;
        WaitFor("the main window \"Quorvex Utility\" to appear", kStartTimeoutMs,
                [&]
                {
                    for (HWND window : TopLevelDialogs(program.Id()))
                    {
                        // GetWindowTextW copies at most 63 characters, so a longer caption is cut
                        // short and cannot equal the title.
                        wchar_t caption[64] = {};
                        GetWindowTextW(window, caption, 64);
                        // An owned window is a box, not the main window, so it is excluded even if
                        // it carries this caption.
                        if (std::wstring(caption) == L"Quorvex Utility" &&
                            !GetWindow(window, GW_OWNER))
                            main.window = window;
                    }
                    return main.window != nullptr;
                });
        main.tab = Control(main.window, IDC_TAB_PAGES, "tab control");
        main.status = Control(main.window, IDC_EDIT_STATUS, "status line");
        main.FindPages();
        return main;
    }

    HWND Page(Tab tab) const { return pages[tab]; }

    void Select(Tab index)
    {
        // ChooseTab gets the same bound as Send; a failure is reported as TCM_SETCURFOCUS not
        // answered.
        if (!ChooseTab(tab, index, kAnswerTimeoutMs))
            NoAnswer(TCM_SETCURFOCUS);
        WaitFor(std::string("the \"") + kTabNames[index] + "\" page to be shown", kShowTimeoutMs,
                [&]
                {
                    // Shown means the tab control's selection is index, that page is visible and
                    // every other page is hidden.
                    if (Send(tab, TCM_GETCURSEL) != index)
                        return false;
                    for (int page = 0; page < kTabCount; ++page)
                        if (bool(IsWindowVisible(pages[page])) != (page == index))
                            return false;
                    return true;
                });
    }

    // The message box the main window opens, as the user sees it.
    struct Box
    {
        HWND window;
        std::wstring caption;
        std::wstring text;
    };

    Box WaitForBox(const std::string& what) const
    {
        Box box = {};
        WaitFor(what + " to open", kShowTimeoutMs,
                [&]
                {
                    // Any top-level dialog of the same process owned by the main window counts; if
                    // there are several, the last one listed is kept.
                    for (HWND window : TopLevelDialogs(ProcessOf(this->window)))
                        if (GetWindow(window, GW_OWNER) == this->window)
                            box.window = window;
                    return box.window != nullptr;
                });
        box.caption = Text(box.window);
        box.text = Text(Control(box.window, 0xFFFF, "message box text"));
        // Carriage returns are dropped so expected texts can be written with line feeds only.
        std::wstring normalised;
        for (wchar_t c : box.text)
            if (c != L'\r')
                normalised += c;
        box.text = normalised;
        return box;
    }

    void CloseBox(const Box& box) const
    {
        // OK is posted; the box counts as closed once its window is gone or hidden.
        PostMessageW(box.window, WM_COMMAND, IDOK, 0);
        WaitFor("the message box to close", kShowTimeoutMs,
                [&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); });
    }

    void ExpectBox(const std::string& what, const wchar_t* expected) const
    {
        const Box box = WaitForBox(what);
        if (box.text != expected)
            Fail(what + " says " + Quoted(box.text) + " instead of " + Quoted(expected));
        // The caption differs from the main window's title "Quorvex Utility" by its underscore.
        if (box.caption != L"Quorvex_Utility")
            Fail(what + " is captioned " + Quoted(box.caption) + " instead of \"Quorvex_Utility\"");
        Step(what + " says " + Quoted(box.text) + "; closing it with OK");
        CloseBox(box);
    }
};

inline void WaitForFields(HWND page, const char* name, const std::vector<int>& ids)
{
    // On time-out, the failure lists every field as it was last read.
    WaitFor(
        std::string("the \"") + name + "\" page to fill its fields", kFillTimeoutMs,
        [&] { return FieldsFilled(page, ids); }, [&] { return Fields(page, ids); });
}

inline void ExpectFields(HWND page, const std::string& what, const std::vector<int>& ids,
                         const std::vector<std::wstring>& expected)
{
    std::string wanted;
    for (const std::wstring& text : expected)
        wanted += (wanted.empty() ? "" : ", ") + Quoted(text);
    // FieldsAre is retried up to the fill bound, so values still loading do not fail early.
    WaitFor(
        what + " to read " + wanted, kFillTimeoutMs, [&] { return FieldsAre(page, ids, expected); },
        [&] { return Fields(page, ids); });
    Step(what + " read " + wanted);
}

inline void ExpectNoFailedReads(HWND page, const char* name, const std::vector<int>& ids)
{
    for (int id : ids)
    {
        const std::wstring text = Field(page, id);
        // "?" and "Undefined" are taken as failed device reads; the message lists all the page's
        // fields for context.
        if (text == L"?" || text == L"Undefined")
            Fail(std::string("the \"") + name + "\" page shows " + Quoted(text) + " in field " +
                 std::to_string(id) + "; all its fields: " + Fields(page, ids));
    }
}

inline void CheckSystem1(const MainWindow& main)
{
    const HWND page = main.Page(kSystem1);
    WaitForFields(page, "System 1", kSystem1Fields);
    // Waits for every field to fill first, then compares the fixed texts the simulator gives.
    ExpectFields(page, "\"System 1\": BIOS, MCU, ignition, power type, voltage level",
                 {IDC_EDIT_BIOS_VERSION, IDC_EDIT_MCU_VERSION, IDC_EDIT_IGNITION,
                  IDC_EDIT_POWER_TYPE, IDC_EDIT_VOLTAGE_LEVEL},
                 {L"SIMULATOR", L"QX417R17", L"ON", L"12V", L"11.5V / 10.5V       23.0V / 21.0V"});
    // The input voltage varies, so it is checked by range, not text. For example, "12.3 V" parses
    // to 12.3 with unit V and passes.
    const std::wstring voltage = Field(page, IDC_EDIT_INPUT_VOLTAGE);
    double volts = 0;
    wchar_t unit[4] = {};
    // %3ls reads at most three characters into the four-character unit buffer, and any text after
    // the unit is ignored.
    if (std::swscanf(voltage.c_str(), L"%lf %3ls", &volts, unit) != 2 ||
        std::wstring(unit) != L"V" || volts < 12.0 || volts > 13.2)
        Fail("\"System 1\" shows the input voltage " + Quoted(voltage) +
             ", not the simulator's 12.x V");
    Step("\"System 1\" input voltage reads " + Quoted(voltage));
}

inline void Close(MainWindow& main, Program& program)
{
    // Posted, so the close itself is not waited on; WaitForExit bounds the whole ending instead.
    PostMessageW(main.window, WM_CLOSE, 0, 0);
    if (!program.WaitForExit(kExitTimeoutMs))
        Fail("the program did not end within " + std::to_string(kExitTimeoutMs / 1000) +
             " s of closing its main window");
    Step("closed the main window; the program ended with exit code " +
         std::to_string(program.ExitCode()));
}

inline std::wstring ProgramPath()
{
    // QUORVEX_PROGRAM_FROM_TEST is joined to this test's own folder.
    const std::wstring exe = OwnFolder() + QUORVEX_PROGRAM_FROM_TEST;
    if (!FileExists(exe))
        Fail("the program was not found at " + Narrow(exe));
    return exe;
}

inline void PrintTail(const std::wstring& path, size_t lines)
{
    // A file that cannot be opened prints nothing.
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return;
    std::vector<std::string> all;
    char buffer[512];
    // A line longer than 511 characters comes back in pieces, and each piece counts as a line.
    while (std::fgets(buffer, sizeof(buffer), file))
        all.push_back(buffer);
    std::fclose(file);
    std::printf("last device calls (of %zu, from %s):\n", all.size(), Narrow(path).c_str());
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        std::printf("  %s", all[i].c_str());
}

// A simulated device gone: its flash file and the working settings beside it.
inline void DeleteDevice(const std::wstring& flash)
{
    // Each delete fails quietly when its file is absent, so this also works for a device that
    // never ran.
    DeleteFileW(flash.c_str());
    DeleteFileW((flash + L".working").c_str());
    RemoveDirectoryW((flash + L".changes").c_str()); // empty once every change has ended
}

// The flash file of a new simulated device, just switched on: no working settings of an earlier
// run that happened to get the same name.
inline std::wstring NewDevice()
{
    const std::wstring flash = TempPath(L"qvf");
    // The new name may match a working file or changes folder left by an earlier run; these are
    // cleared so the device starts from its flash file alone.
    DeleteDevice(flash);
    return flash;
}

// Starts the program, waits for "System 1" to fill from the device, and closes it.
inline void RunUntilSystem1Fills(const std::wstring& exe, const std::wstring& flash)
{
    Program program(exe, flash, L"");
    // Set and cleared around the run, like the inline blocks of each test.
    g_program = &program;
    MainWindow main = MainWindow::Find(program);
    CheckSystem1(main);
    Close(main, program);
    g_program = nullptr;
}

// The program's body; a failed step is one line and exit code 1.
inline int Run(const std::function<int()>& body)
{
    try
    {
        // A Failure from any step ends the body here; its value is the program's exit code.
        return body();
    }
    catch (const Failure& failure)
    {
        std::printf("FAILED: %s\n", failure.what());
        return 1;
    }
}

} // namespace e2e
