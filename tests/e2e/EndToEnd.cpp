// Runs the built program with the device simulator and drives it from outside, as a user would:
// only messages that are safe between processes (window texts, indexes, clicks), every wait
// bounded. With --pictures <folder> [<screen>] it instead saves a bitmap of the main window on
// each page (the screen, e.g. 800x480, names the pictures of a small one);
// with --program <exe> --system1-only it checks only that the given program's "System 1" fills;
// with --device-lock, that the window and quorvexctl never use the device at once.
#include "tests/support/Child.h"
#include "tests/support/Files.h"
#include "tests/support/Layout.h"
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

namespace
{

// Generous for Wine on a busy machine; a healthy run needs a fraction of each. Starting and ending
// the program also allow for what a process start costs here.
const DWORD kStartTimeoutMs = StartBoundMs(30000);
constexpr DWORD kFillTimeoutMs = 10000;
constexpr DWORD kShowTimeoutMs = 10000; // a page, a message box
const DWORD kExitTimeoutMs = StartBoundMs(10000);
constexpr UINT kAnswerTimeoutMs = 5000;

const wchar_t* const kSaveConfirmation = L"The following settings have been saved :\n\n"
                                         L"1. Startup/Shutdown voltage\n"
                                         L"2. Power On/Off Delay Timer\n"
                                         L"3. WWAN\n"
                                         L"4. Wake On LAN\n"
                                         L"5. RTC Wake Up Timer";
const wchar_t* const kLoadDefaultConfirmation = L"Loading factory default settings successfully.";

enum Tab
{
    kSystem1,
    kSystem2,
    kIO,
    kModule,
    kEvent,
    kTabCount
};
const char* const kTabNames[kTabCount] = {"System 1", "System 2", "I/O", "Module", "Event"};

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& reason)
{
    throw Failure(reason);
}

std::string Quoted(const std::wstring& text)
{
    std::string result = "\"";
    for (char c : Narrow(text))
        result += c == '\n'   ? std::string("\\n")
                  : c == '\r' ? std::string("\\r")
                              : std::string(1, c);
    return result + "\"";
}

const ULONGLONG g_startTick = GetTickCount64();

void Step(const std::string& text)
{
    std::printf("[%5.1f s] %s\n", double(GetTickCount64() - g_startTick) / 1000.0, text.c_str());
    std::fflush(stdout);
}

std::wstring TempPath(const wchar_t* prefix)
{
    wchar_t folder[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    if (!GetTempFileNameW(folder, prefix, 0, path))
        Fail("no temporary file could be made in " + Narrow(folder));
    DeleteFileW(path); // only the unique name is wanted: the file starts out missing
    return path;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One run of the program with the simulator's flash file and scenario; ended if it is still
// running when it goes.
class Program : public Child
{
public:
    Program(const std::wstring& exe, const std::wstring& flash, const std::wstring& scenario,
            const std::wstring& arguments = L"")
        : Child(exe, Options(arguments, flash, scenario))
    {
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
        if (Running())
            std::printf("ending the program (process %lu) that is still running\n", Id());
    }
};

const Program* g_program = nullptr; // the run that waits watch, to stop early when it ends

// Polls until ready() holds; on time-out fails with what was awaited and what was last seen.
void WaitFor(const std::string& what, DWORD timeoutMs, const std::function<bool()>& ready,
             const std::function<std::string()>& lastSeen = {})
{
    const Poll poll = PollUntil(g_program, timeoutMs, ready);
    const std::string seen = lastSeen && poll != Poll::Ready ? "; last seen: " + lastSeen() : "";
    if (poll == Poll::Ended)
        Fail("the program ended (exit code " + std::to_string(g_program->ExitCode()) +
             ") while waiting for " + what + seen);
    if (poll == Poll::TimedOut)
        Fail(what + " did not happen within " + std::to_string(timeoutMs / 1000) + " s" + seen);
}

[[noreturn]] void NoAnswer(UINT message)
{
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%04X", message);
    Fail(std::string("the program did not answer message ") + hex + " within " +
         std::to_string(kAnswerTimeoutMs / 1000) + " s");
}

LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    const std::optional<LRESULT> result =
        SendWithin(window, message, wParam, lParam, kAnswerTimeoutMs);
    if (!result)
        NoAnswer(message);
    return *result;
}

std::wstring Text(HWND window)
{
    const std::optional<std::wstring> text = TextOf(window, kAnswerTimeoutMs);
    if (!text)
        NoAnswer(WM_GETTEXT);
    return *text;
}

DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

HWND Control(HWND dialog, int id, const char* what)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        Fail(std::string("no control ") + std::to_string(id) + " (" + what + ") was found");
    return control;
}

std::wstring Field(HWND page, int id)
{
    return Text(Control(page, id, "value field"));
}

std::string Fields(HWND page, const std::vector<int>& ids)
{
    std::string seen;
    for (int id : ids)
        seen += (seen.empty() ? "" : ", ") + Quoted(Field(page, id));
    return seen;
}

bool FieldsAre(HWND page, const std::vector<int>& ids, const std::vector<std::wstring>& expected)
{
    for (size_t i = 0; i < ids.size(); ++i)
        if (Field(page, ids[i]) != expected[i])
            return false;
    return true;
}

bool FieldsFilled(HWND page, const std::vector<int>& ids)
{
    for (int id : ids)
        if (Field(page, id).empty())
            return false;
    return true;
}

void Click(HWND dialog, int id, const char* what)
{
    // Posted: a click that opens a message box answers only when the box is closed.
    if (!PostMessageW(Control(dialog, id, what), BM_CLICK, 0, 0))
        Fail(std::string("the click on ") + what + " could not be posted");
}

// Chooses a list item by its index, the code the program sends, and checks the list shows its text.
void Choose(HWND page, int id, int index, const wchar_t* item, const char* what)
{
    const HWND list = Control(page, id, what);
    if (Send(list, CB_SETCURSEL, WPARAM(index)) != index)
        Fail(std::string("item ") + std::to_string(index) + " of " + what + " could not be chosen");
    const std::wstring shown = Text(list);
    if (shown != item)
        Fail(std::string("item ") + std::to_string(index) + " of " + what + " is " + Quoted(shown) +
             ", not " + Quoted(item));
}

const std::vector<int> kSystem1Fields = {IDC_EDIT_BIOS_VERSION, IDC_EDIT_MCU_VERSION,
                                         IDC_EDIT_IGNITION,     IDC_EDIT_INPUT_VOLTAGE,
                                         IDC_EDIT_POWER_TYPE,   IDC_EDIT_VOLTAGE_LEVEL};
const std::vector<int> kSystem2Fields = {IDC_EDIT_POWER_OFF_DELAY, IDC_EDIT_POWER_ON_DELAY,
                                         IDC_EDIT_DELAY_OFF_TIME,  IDC_EDIT_DELAY_ON_TIME,
                                         IDC_EDIT_RTC_WAKE_UP,     IDC_EDIT_ALARM_HOUR,
                                         IDC_EDIT_ALARM_MIN,       IDC_EDIT_ALARM_SEC};
const std::vector<int> kGPOFields = {IDC_EDIT_GPO1, IDC_EDIT_GPO2, IDC_EDIT_GPO3, IDC_EDIT_GPO4};
const std::vector<int> kIOFields = {
    IDC_EDIT_GPO1, IDC_EDIT_GPO2,        IDC_EDIT_GPO3,         IDC_EDIT_GPO4,
    IDC_EDIT_GPI1, IDC_EDIT_GPI2,        IDC_EDIT_GPI3,         IDC_EDIT_GPI4,
    IDC_EDIT_GPI5, IDC_EDIT_WAKE_ON_LAN, IDC_EDIT_EXTERNAL_12V, IDC_EDIT_PROGRAM_LED};
const std::vector<int> kModuleFields = {IDC_EDIT_WWAN1,    IDC_EDIT_WWAN_WAKEUP1, IDC_EDIT_WIFI_CN4,
                                        IDC_EDIT_WIFI_CN7, IDC_EDIT_SIM_CARD,     IDC_EDIT_BT,
                                        IDC_EDIT_GPS};

// The main window of one run, its tab control and the five page windows.
struct MainWindow
{
    HWND window = nullptr;
    HWND tab = nullptr;
    HWND status = nullptr;
    HWND pages[kTabCount] = {};

    // The page windows are the tab control's child dialogs; each template has an id of its own.
    void FindPages()
    {
        for (HWND child = GetWindow(tab, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        {
            if (ClassName(child) != L"#32770")
                continue;
            const int page = GetDlgItem(child, IDC_LIST_EVENT)            ? kEvent
                             : GetDlgItem(child, IDC_BUTTON_SET_GPS)      ? kModule
                             : GetDlgItem(child, IDC_EDIT_GPI5)           ? kIO
                             : GetDlgItem(child, IDC_COMBO_ALARM_SEC)     ? kSystem2
                             : GetDlgItem(child, IDC_COMBO_VOLTAGE_LEVEL) ? kSystem1
                                                                          : -1;
            if (page >= 0)
                pages[page] = child;
        }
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
                        wchar_t caption[64] = {};
                        GetWindowTextW(window, caption, 64);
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
        if (!ChooseTab(tab, index, kAnswerTimeoutMs))
            NoAnswer(TCM_SETCURFOCUS);
        WaitFor(std::string("the \"") + kTabNames[index] + "\" page to be shown", kShowTimeoutMs,
                [&]
                {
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
                    for (HWND window : TopLevelDialogs(ProcessOf(this->window)))
                        if (GetWindow(window, GW_OWNER) == this->window)
                            box.window = window;
                    return box.window != nullptr;
                });
        box.caption = Text(box.window);
        box.text = Text(Control(box.window, 0xFFFF, "message box text"));
        std::wstring normalised;
        for (wchar_t c : box.text)
            if (c != L'\r')
                normalised += c;
        box.text = normalised;
        return box;
    }

    void CloseBox(const Box& box) const
    {
        PostMessageW(box.window, WM_COMMAND, IDOK, 0);
        WaitFor("the message box to close", kShowTimeoutMs,
                [&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); });
    }

    void ExpectBox(const std::string& what, const wchar_t* expected) const
    {
        const Box box = WaitForBox(what);
        if (box.text != expected)
            Fail(what + " says " + Quoted(box.text) + " instead of " + Quoted(expected));
        if (box.caption != L"Quorvex_Utility")
            Fail(what + " is captioned " + Quoted(box.caption) + " instead of \"Quorvex_Utility\"");
        Step(what + " says " + Quoted(box.text) + "; closing it with OK");
        CloseBox(box);
    }
};

void WaitForFields(HWND page, const char* name, const std::vector<int>& ids)
{
    WaitFor(
        std::string("the \"") + name + "\" page to fill its fields", kFillTimeoutMs,
        [&] { return FieldsFilled(page, ids); }, [&] { return Fields(page, ids); });
}

void ExpectFields(HWND page, const std::string& what, const std::vector<int>& ids,
                  const std::vector<std::wstring>& expected)
{
    std::string wanted;
    for (const std::wstring& text : expected)
        wanted += (wanted.empty() ? "" : ", ") + Quoted(text);
    WaitFor(
        what + " to read " + wanted, kFillTimeoutMs, [&] { return FieldsAre(page, ids, expected); },
        [&] { return Fields(page, ids); });
    Step(what + " read " + wanted);
}

void ExpectNoFailedReads(HWND page, const char* name, const std::vector<int>& ids)
{
    for (int id : ids)
    {
        const std::wstring text = Field(page, id);
        if (text == L"?" || text == L"Undefined")
            Fail(std::string("the \"") + name + "\" page shows " + Quoted(text) + " in field " +
                 std::to_string(id) + "; all its fields: " + Fields(page, ids));
    }
}

void CheckSystem1(const MainWindow& main)
{
    const HWND page = main.Page(kSystem1);
    WaitForFields(page, "System 1", kSystem1Fields);
    ExpectFields(page, "\"System 1\": BIOS, MCU, ignition, power type, voltage level",
                 {IDC_EDIT_BIOS_VERSION, IDC_EDIT_MCU_VERSION, IDC_EDIT_IGNITION,
                  IDC_EDIT_POWER_TYPE, IDC_EDIT_VOLTAGE_LEVEL},
                 {L"SIMULATOR", L"QX417R17", L"ON", L"12V", L"11.5V / 10.5V       23.0V / 21.0V"});
    const std::wstring voltage = Field(page, IDC_EDIT_INPUT_VOLTAGE);
    double volts = 0;
    wchar_t unit[4] = {};
    if (std::swscanf(voltage.c_str(), L"%lf %3ls", &volts, unit) != 2 ||
        std::wstring(unit) != L"V" || volts < 12.0 || volts > 13.2)
        Fail("\"System 1\" shows the input voltage " + Quoted(voltage) +
             ", not the simulator's 12.x V");
    Step("\"System 1\" input voltage reads " + Quoted(voltage));
}

// A local time in milliseconds, to compare the log's time stamps with.
ULONGLONG Milliseconds(const SYSTEMTIME& time)
{
    FILETIME file = {};
    if (!SystemTimeToFileTime(&time, &file))
        return 0;
    return ((ULONGLONG(file.dwHighDateTime) << 32) | file.dwLowDateTime) / 10000;
}

ULONGLONG NowMilliseconds()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return Milliseconds(now);
}

std::wstring LogLine(HWND list, int index)
{
    const LRESULT length = Send(list, LB_GETTEXTLEN, WPARAM(index));
    if (length == LB_ERR)
        Fail("line " + std::to_string(index) + " of the event log could not be read");
    std::wstring line(size_t(length) + 1, L'\0');
    const LRESULT copied = Send(list, LB_GETTEXT, WPARAM(index), LPARAM(line.data()));
    line.resize(copied == LB_ERR ? 0 : size_t(copied));
    return line;
}

// "yyyy/mm/dd hh:mm:ss:mmm ==> <alarm>", stamped with the local time of the alarm.
void ExpectLogLine(const std::wstring& line, const wchar_t* alarm, ULONGLONG earliest)
{
    const std::wstring shape = L"dddd/dd/dd dd:dd:dd:ddd";
    const std::wstring suffix = std::wstring(L" ==> ") + alarm;
    bool shaped = line.size() == shape.size() + suffix.size() &&
                  line.compare(shape.size(), suffix.size(), suffix) == 0;
    for (size_t i = 0; shaped && i < shape.size(); ++i)
        shaped = shape[i] == L'd' ? bool(std::iswdigit(line[i])) : line[i] == shape[i];
    int fields[7] = {};
    if (!shaped || std::swscanf(line.c_str(), L"%d/%d/%d %d:%d:%d:%d", &fields[0], &fields[1],
                                &fields[2], &fields[3], &fields[4], &fields[5], &fields[6]) != 7)
        Fail("the event log line " + Quoted(line) + " is not \"yyyy/mm/dd hh:mm:ss:mmm ==> " +
             Narrow(alarm) + "\"");
    SYSTEMTIME stamp = {};
    stamp.wYear = WORD(fields[0]);
    stamp.wMonth = WORD(fields[1]);
    stamp.wDay = WORD(fields[2]);
    stamp.wHour = WORD(fields[3]);
    stamp.wMinute = WORD(fields[4]);
    stamp.wSecond = WORD(fields[5]);
    stamp.wMilliseconds = WORD(fields[6]);
    const ULONGLONG at = Milliseconds(stamp);
    if (at + 2000 < earliest || at > NowMilliseconds() + 2000)
        Fail("the event log line " + Quoted(line) +
             " is not stamped with the local time of the alarm (during this run)");
}

void CheckEvents(MainWindow& main, ULONGLONG runStart)
{
    main.Select(kEvent);
    const HWND list = Control(main.Page(kEvent), IDC_LIST_EVENT, "event log");
    WaitFor("a scripted alarm to appear in the event log", kFillTimeoutMs,
            [&] { return Send(list, LB_GETCOUNT) >= 2; });
    const LRESULT count = Send(list, LB_GETCOUNT);
    // Alarm bits 0x05 give two lines each time, in the order of the bits.
    const std::wstring first = LogLine(list, 0);
    const std::wstring second = LogLine(list, 1);
    ExpectLogLine(first, L"Over voltage", runStart);
    ExpectLogLine(second, L"Over temperature", runStart);
    if (count > 100)
        Fail("the event log holds " + std::to_string(count) + " lines, more than 100");
    Step("\"Event\" log holds " + std::to_string(count) + " lines, the first two " + Quoted(first) +
         " and " + Quoted(second));
}

void Close(MainWindow& main, Program& program)
{
    PostMessageW(main.window, WM_CLOSE, 0, 0);
    if (!program.WaitForExit(kExitTimeoutMs))
        Fail("the program did not end within " + std::to_string(kExitTimeoutMs / 1000) +
             " s of closing its main window");
    Step("closed the main window; the program ended with exit code " +
         std::to_string(program.ExitCode()));
}

std::wstring ProgramPath()
{
    const std::wstring exe = OwnFolder() + QUORVEX_PROGRAM_FROM_TEST;
    if (!FileExists(exe))
        Fail("the program was not found at " + Narrow(exe));
    return exe;
}

void PrintTail(const std::wstring& path, size_t lines)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return;
    std::vector<std::string> all;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), file))
        all.push_back(buffer);
    std::fclose(file);
    std::printf("last device calls (of %zu, from %s):\n", all.size(), Narrow(path).c_str());
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        std::printf("  %s", all[i].c_str());
}

// A simulated device gone: its flash file and the working settings beside it.
void DeleteDevice(const std::wstring& flash)
{
    DeleteFileW(flash.c_str());
    DeleteFileW((flash + L".working").c_str());
    RemoveDirectoryW((flash + L".changes").c_str()); // empty once every change has ended
}

// The flash file of a new simulated device, just switched on: no working settings of an earlier
// run that happened to get the same name.
std::wstring NewDevice()
{
    const std::wstring flash = TempPath(L"qvf");
    DeleteDevice(flash);
    return flash;
}

int RunTest()
{
    const std::wstring exe = ProgramPath();
    const std::wstring flash = NewDevice();
    const std::wstring calls = TempPath(L"qvc");
    const std::wstring scenario = L"alarm=700:0x05;log=" + calls;
    try
    {
        {
            Step("starting " + Narrow(exe) + " with the flash file " + Narrow(flash));
            Program program(exe, flash, scenario);
            g_program = &program;
            MainWindow main = MainWindow::Find(program);
            Step("the main window appeared with its five pages");
            CheckSystem1(main);
            const std::wstring version = Text(main.status);
            if (version != L"DLL ver : 1.0, PCB : B, MCU DTP : 5, MCU BL : 2")
                Fail("the status line holds " + Quoted(version) + ", not the version line");

            main.Select(kSystem2);
            WaitForFields(main.Page(kSystem2), "System 2", kSystem2Fields);
            ExpectNoFailedReads(main.Page(kSystem2), "System 2", kSystem2Fields);
            Step("\"System 2\" filled: " + Fields(main.Page(kSystem2), kSystem2Fields));
            main.Select(kModule);
            WaitForFields(main.Page(kModule), "Module", kModuleFields);
            ExpectNoFailedReads(main.Page(kModule), "Module", kModuleFields);
            Step("\"Module\" filled: " + Fields(main.Page(kModule), kModuleFields));

            main.Select(kIO);
            const HWND io = main.Page(kIO);
            ExpectFields(io, "\"I/O\" (factory): GPO1-4, Wake On LAN, LED1, External 12V",
                         {IDC_EDIT_GPO1, IDC_EDIT_GPO2, IDC_EDIT_GPO3, IDC_EDIT_GPO4,
                          IDC_EDIT_WAKE_ON_LAN, IDC_EDIT_PROGRAM_LED, IDC_EDIT_EXTERNAL_12V},
                         {L"Low", L"Low", L"Low", L"Low", L"Disable", L"LED ON", L"Enable"});
            Choose(io, IDC_COMBO_GPO1, 1, L"High", "the GPO1 list");
            Choose(io, IDC_COMBO_GPO2, 0, L"Low", "the GPO2 list");
            Choose(io, IDC_COMBO_GPO3, 1, L"High", "the GPO3 list");
            Choose(io, IDC_COMBO_GPO4, 0, L"Low", "the GPO4 list");
            Click(io, IDC_BUTTON_SET_GPO, "the GPO \"Set\" button");
            ExpectFields(io, "after \"Set\", GPO1-4", kGPOFields,
                         {L"High", L"Low", L"High", L"Low"});
            const std::wstring status = Text(main.status);
            if (status != L"Set GPO Success.")
                Fail("after the GPO \"Set\" the status line holds " + Quoted(status));
            Choose(io, IDC_COMBO_WAKE_ON_LAN, 1, L"Enable", "the Wake On LAN list");
            Click(io, IDC_BUTTON_SET_WAKE_ON_LAN, "the Wake On LAN \"Set\" button");
            ExpectFields(io, "after \"Set\", Wake On LAN", {IDC_EDIT_WAKE_ON_LAN}, {L"Enable"});

            Click(main.window, IDC_BUTTON_SAVE, "\"Save\"");
            main.ExpectBox("the \"Save\" box", kSaveConfirmation);
            Close(main, program);
            if (!FileExists(flash))
                Fail("\"Save\" left no flash file at " + Narrow(flash));
            g_program = nullptr;
        }
        // The simulator keeps its working settings while "powered", as the controller does:
        // switched off and on, it starts from what "Save" wrote to flash.
        DeleteFileW((flash + L".working").c_str());
        {
            Step("switched the device off and on; starting the program again");
            const ULONGLONG runStart = NowMilliseconds();
            Program program(exe, flash, scenario);
            g_program = &program;
            MainWindow main = MainWindow::Find(program);
            CheckSystem1(main);
            main.Select(kIO);
            const HWND io = main.Page(kIO);
            ExpectFields(
                io, "\"I/O\" (saved): GPO1-4, Wake On LAN",
                {IDC_EDIT_GPO1, IDC_EDIT_GPO2, IDC_EDIT_GPO3, IDC_EDIT_GPO4, IDC_EDIT_WAKE_ON_LAN},
                {L"High", L"Low", L"High", L"Low", L"Enable"});

            Click(main.window, IDC_BUTTON_LOAD_DEFAULT, "\"Load Default\"");
            main.ExpectBox("the \"Load Default\" box", kLoadDefaultConfirmation);
            ExpectFields(
                io, "after \"Load Default\", GPO1-4, Wake On LAN",
                {IDC_EDIT_GPO1, IDC_EDIT_GPO2, IDC_EDIT_GPO3, IDC_EDIT_GPO4, IDC_EDIT_WAKE_ON_LAN},
                {L"Low", L"Low", L"Low", L"Low", L"Disable"});

            CheckEvents(main, runStart);
            Close(main, program);
            g_program = nullptr;
        }
    }
    catch (const Failure&)
    {
        g_program = nullptr;
        PrintTail(calls, 15);
        throw;
    }
    DeleteDevice(flash);
    DeleteFileW(calls.c_str());
    Step("end-to-end test passed");
    return 0;
}

// Starts the program, waits for "System 1" to fill from the device, and closes it.
void RunUntilSystem1Fills(const std::wstring& exe, const std::wstring& flash)
{
    Program program(exe, flash, L"");
    g_program = &program;
    MainWindow main = MainWindow::Find(program);
    CheckSystem1(main);
    Close(main, program);
    g_program = nullptr;
}

// Only that "System 1" fills, for a copy of the program found elsewhere, e.g. an installed one
// that meets the simulator in the system folder.
int CheckSystem1Only(const std::wstring& exe)
{
    if (!FileExists(exe))
        Fail("the program was not found at " + Narrow(exe));
    const std::wstring flash = NewDevice();
    Step("starting " + Narrow(exe));
    RunUntilSystem1Fills(exe, flash);
    DeleteDevice(flash);
    Step("\"System 1\" check passed");
    return 0;
}

// The box a window opens while it starts, before its main window is shown.
MainWindow::Box WaitForStartBox(const Program& program)
{
    MainWindow::Box box = {};
    WaitFor("a message box of the starting program", kStartTimeoutMs,
            [&]
            {
                for (HWND window : TopLevelDialogs(program.Id()))
                    if (Text(window) == L"Quorvex_Utility")
                        box.window = window;
                return box.window != nullptr;
            });
    box.caption = Text(box.window);
    for (wchar_t c : Text(Control(box.window, 0xFFFF, "message box text")))
        if (c != L'\r')
            box.text += c;
    return box;
}

// One program on the device at a time: the window and quorvexctl each refuse to use the device the
// other holds, and a second window brings the first to the front.
int RunDeviceLock()
{
    const std::wstring exe = ProgramPath();
    const std::wstring quorvexctl = Folder(exe) + L"quorvexctl.exe";
    const std::wstring flash = NewDevice();
    const std::wstring calls = TempPath(L"qvc");
    {
        Step("the window holds the device");
        Program window(exe, flash, L"");
        g_program = &window;
        MainWindow main = MainWindow::Find(window);
        CheckSystem1(main);

        const CommandOutput refused =
            RunCommand(quorvexctl, Program::Options(L"get gps --json --wait 1", flash, L""),
                       StartBoundMs(30000));
        if (!refused.ended)
            Fail("quorvexctl get did not end");
        if (refused.code != 5 ||
            refused.err.find("the device is in use by the Quorvex Utility window (waited 1 s); "
                             "close the window and try again") == std::string::npos ||
            refused.out.find("\"ok\": false") == std::string::npos)
            Fail("quorvexctl get while the window is open ended with " +
                 std::to_string(refused.code) + ", printing " + "\"" + refused.out + "\"" +
                 " and saying " + "\"" + refused.err + "\"");
        Step("quorvexctl get ended with 5: " + refused.err.substr(0, refused.err.find('\n')));

        Program second(exe, flash, L"");
        if (!second.WaitForExit(StartBoundMs(10000)) || second.ExitCode() != 0)
            Fail("a second window did not end by itself with exit code 0");
        if (GetForegroundWindow() != main.window)
            Fail("a second window did not bring the first to the front");
        Step("a second window brought the first to the front and ended");
        Close(main, window);
        g_program = nullptr;
    }
    {
        const DWORD seconds = StartBoundMs(10000) / 1000;
        Step("quorvexctl events --for " + std::to_string(seconds) + " holds the device");
        Program events(quorvexctl, flash, L"log=" + calls,
                       L"events --for " + std::to_wstring(seconds));
        WaitFor("quorvexctl to connect", kStartTimeoutMs,
                [&] { return FileText(calls).find("Connect() = 1") != std::string::npos; });
        Program window(exe, flash, L"");
        g_program = &window;
        const MainWindow::Box box = WaitForStartBox(window);
        const std::wstring expected =
            L"The device is in use by quorvexctl.\n\nQuorvex Utility starts without the device: "
            L"every value shows \"?\". Close it and start it again when the other program has "
            L"finished.";
        if (box.text != expected)
            Fail("the window started beside quorvexctl says " + Quoted(box.text));
        Step("the window says " + Quoted(box.text));
        PostMessageW(box.window, WM_COMMAND, IDOK, 0);
        MainWindow main = MainWindow::Find(window);
        ExpectFields(main.Page(kSystem1), "\"System 1\" without the device: MCU, ignition",
                     {IDC_EDIT_MCU_VERSION, IDC_EDIT_IGNITION}, {L"?", L"?"});
        Close(main, window);
        g_program = nullptr;
        if (!events.WaitForExit(StartBoundMs(seconds * 1000)) || events.ExitCode() != 0)
            Fail("quorvexctl events did not end by itself with exit code 0");
        Step("quorvexctl events ended");
    }
    Step("after quorvexctl, the window starts with the device");
    RunUntilSystem1Fills(exe, flash);
    {
        // Connect, GetGPOStatus, SetGPOControl: killed once the outputs are sent.
        Step("quorvexctl set gpo1=High killed after its Set");
        const CommandOutput killed =
            RunCommand(quorvexctl, Program::Options(L"set gpo1=High", flash, L"die_after=3"),
                       StartBoundMs(30000));
        if (killed.code != 99)
            Fail("the killed quorvexctl ended with " + std::to_string(killed.code));
        Program window(exe, flash, L"");
        g_program = &window;
        MainWindow main = MainWindow::Find(window);
        const std::wstring status = Text(main.status);
        if (status != L"A change cut off earlier was put back: GPO1 Low, GPO2 Low, GPO3 Low, GPO4 "
                      L"Low.")
            Fail("the window found the change cut off and says " + Quoted(status));
        Step("the window says " + Quoted(status));
        main.Select(kIO);
        ExpectFields(main.Page(kIO), "\"I/O\" after the put-back: GPO1-4", kGPOFields,
                     {L"Low", L"Low", L"Low", L"Low"});
        Close(main, window);
        g_program = nullptr;
    }
    DeleteDevice(flash);
    DeleteFileW(calls.c_str());
    Step("device lock test passed");
    return 0;
}

// A 24-bit bottom-up BMP of the window as it is on the screen.
void SaveWindowBitmap(HWND window, const std::wstring& path)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const DWORD stride = (DWORD(width) * 3 + 3) & ~3u;
    info.bmiHeader.biSizeImage = stride * DWORD(height);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const BOOL copied =
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
    GdiFlush();

    BITMAPFILEHEADER header = {};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof(header) + sizeof(info.bmiHeader);
    header.bfSize = header.bfOffBits + info.bmiHeader.biSizeImage;
    FILE* file = copied && bits ? _wfopen(path.c_str(), L"wb") : nullptr;
    if (file)
    {
        std::fwrite(&header, sizeof(header), 1, file);
        std::fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, file);
        std::fwrite(bits, info.bmiHeader.biSizeImage, 1, file);
        std::fclose(file);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!file)
        Fail("the picture " + Narrow(path) + " could not be made");
}

// Without a window manager Wine leaves the caption drawn inactive, though the window is the
// foreground one; the pictures show it as it looks on a desktop.
void DrawActive(HWND window)
{
    SetForegroundWindow(window);
    Send(window, WM_NCACTIVATE, TRUE);
}

// The screen's DPI as a DPI-aware process sees it.
int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

int MakePictures(const std::wstring& folder, const std::wstring& screen)
{
    // Aware of the DPI, so that rectangles and the screen copy are in the screen's own pixels.
    SetProcessDPIAware();
    const int dpi = ScreenDpi();
    // "-800x480" for a small screen, "-144" for another DPI.
    const std::wstring suffix =
        (screen.empty() ? L"" : L"-" + screen) + (dpi == 96 ? L"" : L"-" + std::to_wstring(dpi));
    const std::wstring exe = ProgramPath();
    const std::wstring flash = NewDevice();
    CreateDirectoryW(folder.c_str(), nullptr);
    Program program(exe, flash, L"alarm=2000:0x0F");
    g_program = &program;
    MainWindow main = MainWindow::Find(program);
    DrawActive(main.window);

    const std::vector<int>* fields[kTabCount] = {&kSystem1Fields, &kSystem2Fields, &kIOFields,
                                                 &kModuleFields, nullptr};
    const wchar_t* files[kTabCount] = {L"system1", L"system2", L"io", L"module", L"event"};
    std::vector<std::string> faults;
    for (int tab = 0; tab < kTabCount; ++tab)
    {
        main.Select(Tab(tab));
        if (fields[tab])
        {
            WaitForFields(main.Page(Tab(tab)), kTabNames[tab], *fields[tab]);
        }
        else
        {
            const HWND list = Control(main.Page(kEvent), IDC_LIST_EVENT, "event log");
            WaitFor("eight lines in the event log", kFillTimeoutMs,
                    [&] { return Send(list, LB_GETCOUNT) >= 8; });
        }
        Sleep(500); // let the page paint what it has read
        const std::wstring path = folder + L"\\" + files[tab] + suffix + L".bmp";
        SaveWindowBitmap(main.window, path);
        Step("saved " + Narrow(path));
        const std::vector<std::string> found =
            LayoutFaults({main.window, main.tab, main.Page(Tab(tab)), kTabNames[tab],
                          WorkArea(main.window), ContentArea(main.window)});
        Step(std::string("layout of \"") + kTabNames[tab] + "\" at " + std::to_string(dpi) +
             " DPI: " +
             (found.empty() ? "everything fits, nothing overlaps"
                            : std::to_string(found.size()) + " faults"));
        faults.insert(faults.end(), found.begin(), found.end());
    }
    Close(main, program);
    g_program = nullptr;
    DeleteDevice(flash);
    for (const std::string& fault : faults)
        std::printf("layout fault: %s\n", fault.c_str());
    if (!faults.empty())
        Fail(std::to_string(faults.size()) + " layout faults at " + std::to_string(dpi) + " DPI");
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    try
    {
        if ((argc == 3 || argc == 4) && std::wstring(argv[1]) == L"--pictures")
            return MakePictures(argv[2], argc == 4 ? argv[3] : L"");
        if (argc == 2 && std::wstring(argv[1]) == L"--device-lock")
            return RunDeviceLock();
        if (argc == 4 && std::wstring(argv[1]) == L"--program" &&
            std::wstring(argv[3]) == L"--system1-only")
            return CheckSystem1Only(argv[2]);
        if (argc != 1)
        {
            std::printf("usage: end_to_end [--pictures <folder> [<screen>] | --program <exe> "
                        "--system1-only | "
                        "--device-lock]\n");
            return 2;
        }
        return RunTest();
    }
    catch (const Failure& failure)
    {
        std::printf("FAILED: %s\n", failure.what());
        return 1;
    }
}
