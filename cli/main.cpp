// quorvexctl.exe: the console entry. Everything else is in Quorvexctl.cpp.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

#include "device/Settings.h"
#include "cli/Interruption.h"
#include "cli/Quorvexctl.h"
#include "cli/Service.h"
#include "device/Quorvex.h"

namespace
{
Interruption* g_pInterruption = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type)
{
    return g_pInterruption->OnControl(type);
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 2 && std::wcscmp(argv[1], L"service") == 0)
        return RunService(std::cerr);

    // First of all: a Ctrl+C that came before the handler would end the process unseen.
    static Interruption interruption;
    g_pInterruption = &interruption;
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);

    // A console shows the UTF-8 written to it. Where neither stream is one (a script's files or
    // pipes) the console is not asked: under Wine that call waits for the console's host to start,
    // a wait a script's start need not pay (figures in docs/robustness.md).
    const auto isConsole = [](DWORD stream)
    {
        DWORD mode = 0;
        return ::GetConsoleMode(::GetStdHandle(stream), &mode) != 0;
    };
    if (isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE))
        ::SetConsoleOutputCP(CP_UTF8);
    // A profile on standard input is read as bytes: in text mode Ctrl+Z would end it unseen.
    _setmode(_fileno(stdin), _O_BINARY);
    // Written in whole blocks, not a write per piece of a line (each a round trip under Wine, on a
    // console or NUL): the results are flushed where they must be seen at once (each sample of
    // watch, each alarm) and checked at the end.
    setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8(argv[i]));
    Console console{
        std::cout,          std::cerr, std::cin, LoadQuorvexLibrary, WaitOn(interruption.Stop()),
        interruption.Stop()};
    const int code = RunQuorvexctl(args, console);
    interruption.Finished();
    return code;
}
