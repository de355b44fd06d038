// Runs a console program to its end as a script would: arguments in; standard output, standard
// error and the exit code out. The output goes to files, not pipes: Wine's helper processes may
// inherit a pipe's write end and keep it open after the program has ended.
#pragma once

#include <windows.h>

#include <string>

// A text file whole, its \r\n read as \n (the programs write in text mode); empty if unreadable.
inline std::string FileText(const std::wstring& path)
{
    std::string text;
    const HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(hFile, buffer, sizeof buffer, &got, nullptr) && got > 0)
        for (DWORD i = 0; i < got; ++i)
            if (buffer[i] != '\r')
                text += buffer[i];
    CloseHandle(hFile);
    return text;
}

struct CommandOutput
{
    bool started = false;
    bool ended = false; // within the time allowed; otherwise it was ended by force
    DWORD code = 0;
    std::string out;
    std::string err;
    ULONGLONG milliseconds = 0;
};

// The simulator's flash file and scenario (none if empty) go to the program through the
// environment; input, if given, is the file read as its standard input.
inline CommandOutput RunCommand(const std::wstring& program, const std::wstring& arguments,
                                const std::wstring& flash, const std::wstring& scenario,
                                DWORD timeoutMs, const std::wstring& input = L"")
{
    SetEnvironmentVariableW(L"QUORVEX_SIM_FLASH", flash.c_str());
    SetEnvironmentVariableW(L"QUORVEX_SIM_SCENARIO", scenario.empty() ? nullptr : scenario.c_str());
    wchar_t folder[MAX_PATH] = {};
    wchar_t outPath[MAX_PATH] = {};
    wchar_t errPath[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"qco", 0, outPath);
    GetTempFileNameW(folder, L"qce", 0, errPath);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const auto create = [&](const wchar_t* path)
    {
        return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.empty() ? nullptr
                                      : CreateFileW(input.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                    &inherit, OPEN_EXISTING, 0, nullptr);
    startup.hStdOutput = create(outPath);
    startup.hStdError = create(errPath);
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION process = {};
    const ULONGLONG start = GetTickCount64();
    CommandOutput output;
    output.started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                    CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (startup.hStdInput)
        CloseHandle(startup.hStdInput);
    if (output.started)
    {
        output.ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
        if (!output.ended)
        {
            TerminateProcess(process.hProcess, 9998);
            WaitForSingleObject(process.hProcess, 5000);
        }
        output.milliseconds = GetTickCount64() - start;
        GetExitCodeProcess(process.hProcess, &output.code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    output.out = FileText(outPath);
    output.err = FileText(errPath);
    DeleteFileW(outPath);
    DeleteFileW(errPath);
    return output;
}
