// One program on the device at a time: the window and quorvexctl each refuse to use the device the
// other holds, and a second window brings the first to the front.
#include "tests/e2e/Driving.h"

using namespace e2e;

namespace
{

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
    // Read only after the wait has found the box, since WaitFor throws if it runs out of time
    // first.
    box.caption = Text(box.window);
    // Control 0xFFFF is looked up as the box's text. Carriage returns are dropped so the text
    // compares with literals that use line feeds only, as MainWindow::WaitForBox also does.
    for (wchar_t c : Text(Control(box.window, 0xFFFF, "message box text")))
        if (c != L'\r')
            box.text += c;
    return box;
}

int RunDeviceLock()
{
    const std::wstring exe = ProgramPath();
    const std::wstring quorvexctl = Folder(exe) + L"quorvexctl.exe";
    // A fresh flash file with no working settings left over. Every program this test starts gets
    // the same file, so they all see one device.
    const std::wstring flash = NewDevice();
    // Names a missing temporary file. quorvexctl logs its device calls there through the log=
    // scenario, and the wait for "Connect() = 1" reads it.
    const std::wstring calls = TempPath(L"qvc");
    {
        Step("the window holds the device");
        Program window(exe, flash, L"");
        // Lets WaitFor stop early and report it if this window ends. CheckSystem1 then proves the
        // window holds the device before quorvexctl tries to take it.
        g_program = &window;
        MainWindow main = MainWindow::Find(window);
        CheckSystem1(main);

        const CommandOutput refused =
            RunCommand(quorvexctl, Program::Options(L"get gps --json --wait 1", flash, L""),
                       StartBoundMs(30000));
        if (!refused.ended)
            Fail("quorvexctl get did not end");
        // All three must hold: exit code 5, the refusal sentence on stderr, and "ok": false in the
        // JSON on stdout. If any one is missing, the failure prints the code and both outputs.
        if (refused.code != 5 ||
            refused.err.find("the device is in use by the Quorvex Utility window (waited 1 s); "
                             "close the window and try again") == std::string::npos ||
            refused.out.find("\"ok\": false") == std::string::npos)
            Fail("quorvexctl get while the window is open ended with " +
                 std::to_string(refused.code) + ", printing " + "\"" + refused.out + "\"" +
                 " and saying " + "\"" + refused.err + "\"");
        // Only the first line of stderr goes into the step log.
        Step("quorvexctl get ended with 5: " + refused.err.substr(0, refused.err.find('\n')));

        // Started beside the open window, this second run must end on its own with code 0 and
        // leave the first window in the foreground.
        Program second(exe, flash, L"");
        if (!second.WaitForExit(StartBoundMs(10000)) || second.ExitCode() != 0)
            Fail("a second window did not end by itself with exit code 0");
        if (GetForegroundWindow() != main.window)
            Fail("a second window did not bring the first to the front");
        Step("a second window brought the first to the front and ended");
        // Closing the window ends its hold before quorvexctl takes the device in the next block.
        // g_program is cleared because window leaves scope here.
        Close(main, window);
        g_program = nullptr;
    }
    {
        // Integer division gives whole seconds for --for. quorvexctl is later allowed seconds*1000
        // ms to end, counted after the window has been opened and closed.
        const DWORD seconds = StartBoundMs(10000) / 1000;
        Step("quorvexctl events --for " + std::to_string(seconds) + " holds the device");
        Program events(quorvexctl, flash, L"log=" + calls,
                       L"events --for " + std::to_wstring(seconds));
        // The window is started only once the log shows a successful Connect, so quorvexctl holds
        // the device first.
        WaitFor("quorvexctl to connect", kStartTimeoutMs,
                [&] { return FileText(calls).find("Connect() = 1") != std::string::npos; });
        Program window(exe, flash, L"");
        g_program = &window;
        // Without the device, this box appears before the main window. MainWindow::Find would keep
        // waiting until OK is posted.
        const MainWindow::Box box = WaitForStartBox(window);
        const std::wstring expected =
            L"The device is in use by quorvexctl.\n\nQuorvex Utility starts without the device: "
            L"every value shows \"?\". Close it and start it again when the other program has "
            L"finished.";
        if (box.text != expected)
            Fail("the window started beside quorvexctl says " + Quoted(box.text));
        Step("the window says " + Quoted(box.text));
        // Posted, so the test does not wait for the box to answer; Find then waits for the main
        // window.
        PostMessageW(box.window, WM_COMMAND, IDOK, 0);
        MainWindow main = MainWindow::Find(window);
        // With no device, the fields read from it show "?".
        ExpectFields(main.Page(kSystem1), "\"System 1\" without the device: MCU, ignition",
                     {IDC_EDIT_MCU_VERSION, IDC_EDIT_IGNITION}, {L"?", L"?"});
        Close(main, window);
        g_program = nullptr;
        // quorvexctl must end by itself with code 0 once its --for time is up.
        if (!events.WaitForExit(StartBoundMs(seconds * 1000)) || events.ExitCode() != 0)
            Fail("quorvexctl events did not end by itself with exit code 0");
        Step("quorvexctl events ended");
    }
    Step("after quorvexctl, the window starts with the device");
    // A new window that fills "System 1" shows the device is free again after quorvexctl has
    // ended.
    RunUntilSystem1Fills(exe, flash);
    {
        // Connect, GetGPOStatus, SetGPOControl: killed once the outputs are sent.
        Step("quorvexctl set gpo1=High killed after its Set");
        const CommandOutput killed =
            RunCommand(quorvexctl, Program::Options(L"set gpo1=High", flash, L"die_after=3"),
                       StartBoundMs(30000));
        // Code 99 is the only end accepted here, so a run that finished or failed in any other way
        // is reported.
        if (killed.code != 99)
            Fail("the killed quorvexctl ended with " + std::to_string(killed.code));
        // The next window meets the cut-off change and puts the outputs back. It reports this both
        // in a start box and on its status line.
        Program window(exe, flash, L"");
        g_program = &window;
        const std::wstring said =
            L"A change cut off earlier was put back: GPO1 Low, GPO2 Low, GPO3 Low, GPO4 Low.";
        const MainWindow::Box box = WaitForStartBox(window);
        if (box.text != said)
            Fail("the window found the change cut off and says " + Quoted(box.text));
        Step("the window says " + Quoted(box.text));
        PostMessageW(box.window, WM_COMMAND, IDOK, 0);
        MainWindow main = MainWindow::Find(window);
        // The status line must carry the same sentence as the start box.
        if (const std::wstring status = Text(main.status); status != said)
            Fail("the window's status line says " + Quoted(status));
        // Selecting I/O also checks that it is the only page shown before its outputs are read.
        main.Select(kIO);
        ExpectFields(main.Page(kIO), "\"I/O\" after the put-back: GPO1-4", kGPOFields,
                     {L"Low", L"Low", L"Low", L"Low"});
        Close(main, window);
        g_program = nullptr;
    }
    // Reached only on success; a Failure thrown earlier leaves the flash file and the call log in
    // place.
    DeleteDevice(flash);
    DeleteFileW(calls.c_str());
    Step("device lock test passed");
    return 0;
}

} // namespace

int wmain()
{
    // Run turns a Failure into one printed line and exit code 1.
    return Run(RunDeviceLock);
}
