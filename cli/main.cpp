// quorvexctl.exe: the console entry. Everything else is in Quorvexctl.cpp.
#include <windows.h>

#include <iostream>

#include "cli/Catalogue.h"
#include "cli/Quorvexctl.h"
#include "device/Quorvex.h"
#include "platform/Services.h"

namespace
{
HANDLE g_hStop = nullptr;

// The loader reports through a message box; a console program tells standard error instead.
class ErrorOutputBoxes : public IMessageBoxService
{
public:
    int MessageBox(HWND, LPCWSTR lpszText, LPCWSTR, UINT) override
    {
        std::cerr << "quorvexctl: " << Utf8(lpszText) << std::endl;
        return IDOK;
    }
};

BOOL WINAPI OnConsoleControl(DWORD)
{
    ::SetEvent(g_hStop);
    return TRUE;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    ::SetConsoleOutputCP(CP_UTF8);
    g_hStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Ctrl+C ends watch and events through their wait; the command then closes the connection.
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    static ErrorOutputBoxes boxes;
    AfxSetMessageBoxService(&boxes);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8(argv[i]));
    Console console{std::cout, std::cerr, [] { return LoadQuorvexLibrary(); },
                    [](DWORD nMilliseconds)
                    { return ::WaitForSingleObject(g_hStop, nMilliseconds) == WAIT_OBJECT_0; }};
    return RunQuorvexctl(args, console);
}
