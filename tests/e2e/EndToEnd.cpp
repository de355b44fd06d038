// Runs the built program with the device simulator and drives it from outside, as a user would:
// every page fills from the device, a Set and "Save" reach the device and its flash file, "Load
// Default" resets it, and the alarms reach the "Event" log.
#include "tests/e2e/Driving.h"

using namespace e2e;

namespace
{
// The exact text the box after "Save" must show: one numbered line for each group of settings that
// "Save" writes to flash.
const wchar_t* const kSaveConfirmation = L"The following settings have been saved :\n\n"
                                         L"1. Startup/Shutdown voltage\n"
                                         L"2. Power On/Off Delay Timer\n"
                                         L"3. WWAN\n"
                                         L"4. Wake On LAN\n"
                                         L"5. RTC Wake Up Timer";
// The text the box after "Load Default" must show.
const wchar_t* const kLoadDefaultConfirmation = L"Loading factory default settings successfully.";

// A local time in milliseconds, to compare the log's time stamps with.
ULONGLONG Milliseconds(const SYSTEMTIME& time)
{
    // Zeroed so that a failed conversion leaves no stray bits behind.
    FILETIME file = {};
    // Conversion fails on a stamp out of range, such as month 13. The 0 returned then lies far
    // below any run's start, so ExpectLogLine rejects the stamp instead of accepting it.
    if (!SystemTimeToFileTime(&time, &file))
        return 0;
    // FILETIME counts 100-nanosecond ticks, so dividing the 64-bit count by 10000 gives
    // milliseconds: 25,000,000 ticks become 2,500 ms. The input is local time, not UTC. Both sides
    // of every comparison go through this same conversion, so their difference is still right.
    return ((ULONGLONG(file.dwHighDateTime) << 32) | file.dwLowDateTime) / 10000;
}

// Reads the same local clock that the program stamps its log lines with.
ULONGLONG NowMilliseconds()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return Milliseconds(now);
}

std::wstring LogLine(HWND list, int index)
{
    // LB_GETTEXTLEN returns the length without the terminating null, which is why the buffer below
    // is one longer.
    const LRESULT length = Send(list, LB_GETTEXTLEN, WPARAM(index));
    if (length == LB_ERR)
        Fail("line " + std::to_string(index) + " of the event log could not be read");
    std::wstring line(size_t(length) + 1, L'\0');
    const LRESULT copied = Send(list, LB_GETTEXT, WPARAM(index), LPARAM(line.data()));
    // Trimming to the copied count drops the terminating null. A failed LB_GETTEXT leaves an empty
    // line, which ExpectLogLine then rejects as having the wrong shape.
    line.resize(copied == LB_ERR ? 0 : size_t(copied));
    return line;
}

// "yyyy/mm/dd hh:mm:ss:mmm ==> <alarm>", stamped with the local time of the alarm.
void ExpectLogLine(const std::wstring& line, const wchar_t* alarm, ULONGLONG earliest)
{
    // Each 'd' must be a digit, and every other character must match exactly. An unpadded field
    // such as a one-digit month makes the line too short, and the line is rejected.
    const std::wstring shape = L"dddd/dd/dd dd:dd:dd:ddd";
    const std::wstring suffix = std::wstring(L" ==> ") + alarm;
    // The length is checked first, so the suffix compare at offset 23 and the digit loop below
    // stay inside the line.
    bool shaped = line.size() == shape.size() + suffix.size() &&
                  line.compare(shape.size(), suffix.size(), suffix) == 0;
    // The loop stops at the first mismatch, because shaped is then false.
    for (size_t i = 0; shaped && i < shape.size(); ++i)
        shaped = shape[i] == L'd' ? bool(std::iswdigit(line[i])) : line[i] == shape[i];
    int fields[7] = {};
    // swscanf runs only on a line that already has the shape. Used alone, %d would also accept
    // signs, spaces and unpadded fields.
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
    // A stamp with impossible fields comes back as 0 here and fails the lower bound below.
    const ULONGLONG at = Milliseconds(stamp);
    // Accepts stamps from 2 s before earliest up to 2 s after now. With earliest = 1,000,000, a
    // stamp at 998,500 passes (998,500 + 2000 is not below 1,000,000), but a stamp at 997,000
    // fails.
    if (at + 2000 < earliest || at > NowMilliseconds() + 2000)
        Fail("the event log line " + Quoted(line) +
             " is not stamped with the local time of the alarm (during this run)");
}

// Waits until the log holds two lines. It checks the first two against the alarm order and the
// time of this run, then bounds the total count.
void CheckEvents(MainWindow& main, ULONGLONG runStart)
{
    main.Select(kEvent);
    const HWND list = Control(main.Page(kEvent), IDC_LIST_EVENT, "event log");
    // Fails once kFillTimeoutMs has passed with fewer than two lines.
    WaitFor("a scripted alarm to appear in the event log", kFillTimeoutMs,
            [&] { return Send(list, LB_GETCOUNT) >= 2; });
    // Read after the wait, so it may include lines from later alarms. Only the limit of 100 is
    // checked against it.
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

// Two program runs share one flash file and one scenario. The first sets GPO and Wake On LAN and
// saves them. The second starts from flash with its working settings deleted, checks the saved
// values, resets them with "Load Default" and checks the event log.
int RunTest()
{
    const std::wstring exe = ProgramPath();
    const std::wstring flash = NewDevice();
    const std::wstring calls = TempPath(L"qvc");
    // The log= part names the call log whose last lines are printed if a check fails.
    const std::wstring scenario = L"alarm=700:0x05;log=" + calls;
    try
    {
        {
            Step("starting " + Narrow(exe) + " with the flash file " + Narrow(flash));
            Program program(exe, flash, scenario);
            // Reset to null on every way out of this block, in the normal path and in the catch
            // below.
            g_program = &program;
            MainWindow main = MainWindow::Find(program);
            Step("the main window appeared with its five pages");
            CheckSystem1(main);
            const std::wstring version = Text(main.status);
            // The status line must hold exactly this version line once "System 1" has filled.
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
            // GPO1 and GPO3 go High and the others stay Low. The saved pattern then differs from
            // the factory all-Low, and the second run can tell flash from defaults.
            Choose(io, IDC_COMBO_GPO1, 1, L"High", "the GPO1 list");
            Choose(io, IDC_COMBO_GPO2, 0, L"Low", "the GPO2 list");
            Choose(io, IDC_COMBO_GPO3, 1, L"High", "the GPO3 list");
            Choose(io, IDC_COMBO_GPO4, 0, L"Low", "the GPO4 list");
            Click(io, IDC_BUTTON_SET_GPO, "the GPO \"Set\" button");
            // The display fields are read back after "Set". The chosen values must reach them, not
            // only the lists.
            ExpectFields(io, "after \"Set\", GPO1-4", kGPOFields,
                         {L"High", L"Low", L"High", L"Low"});
            const std::wstring status = Text(main.status);
            if (status != L"Set GPO Success.")
                Fail("after the GPO \"Set\" the status line holds " + Quoted(status));
            Choose(io, IDC_COMBO_WAKE_ON_LAN, 1, L"Enable", "the Wake On LAN list");
            Click(io, IDC_BUTTON_SET_WAKE_ON_LAN, "the Wake On LAN \"Set\" button");
            ExpectFields(io, "after \"Set\", Wake On LAN", {IDC_EDIT_WAKE_ON_LAN}, {L"Enable"});

            // "Save" and "Load Default" are buttons of the main window, not of the I/O page.
            Click(main.window, IDC_BUTTON_SAVE, "\"Save\"");
            main.ExpectBox("the \"Save\" box", kSaveConfirmation);
            Close(main, program);
            // Checked after the program has closed.
            if (!FileExists(flash))
                Fail("\"Save\" left no flash file at " + Narrow(flash));
            g_program = nullptr;
        }
        // The simulator keeps its working settings while "powered", as the controller does:
        // switched off and on, it starts from what "Save" wrote to flash.
        DeleteFileW((flash + L".working").c_str());
        {
            Step("switched the device off and on; starting the program again");
            // Taken before the second start. A line stamped more than 2 s before this run, such as
            // one left from the first run, then fails ExpectLogLine.
            const ULONGLONG runStart = NowMilliseconds();
            Program program(exe, flash, scenario);
            g_program = &program;
            MainWindow main = MainWindow::Find(program);
            CheckSystem1(main);
            main.Select(kIO);
            const HWND io = main.Page(kIO);
            // These match what was set before "Save", and the working settings were deleted. The
            // program must therefore have read them from the saved flash.
            ExpectFields(
                io, "\"I/O\" (saved): GPO1-4, Wake On LAN",
                {IDC_EDIT_GPO1, IDC_EDIT_GPO2, IDC_EDIT_GPO3, IDC_EDIT_GPO4, IDC_EDIT_WAKE_ON_LAN},
                {L"High", L"Low", L"High", L"Low", L"Enable"});

            Click(main.window, IDC_BUTTON_LOAD_DEFAULT, "\"Load Default\"");
            main.ExpectBox("the \"Load Default\" box", kLoadDefaultConfirmation);
            // Factory values again, the same ones the first run started with.
            ExpectFields(
                io, "after \"Load Default\", GPO1-4, Wake On LAN",
                {IDC_EDIT_GPO1, IDC_EDIT_GPO2, IDC_EDIT_GPO3, IDC_EDIT_GPO4, IDC_EDIT_WAKE_ON_LAN},
                {L"Low", L"Low", L"Low", L"Low", L"Disable"});

            // Runs last, so the alarms have had the whole of this run to reach the log.
            CheckEvents(main, runStart);
            Close(main, program);
            g_program = nullptr;
        }
    }
    catch (const Failure&)
    {
        // After the failure the flash file and the call log are kept. The last 15 calls are
        // printed, and the failure goes on to Run.
        g_program = nullptr;
        PrintTail(calls, 15);
        throw;
    }
    // Cleanup happens only on success.
    DeleteDevice(flash);
    DeleteFileW(calls.c_str());
    Step("end-to-end test passed");
    return 0;
}

} // namespace

int wmain()
{
    return Run(RunTest);
}
