#pragma once

#include <windows.h>

// Ctrl+C, Ctrl+Break, closing the console, logoff and shutdown ask the command to stop: it sends no
// further Set and puts back what it changed.
class Interruption
{
public:
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    HANDLE Stop() const { return m_hStop; }
    // The console control handler. Windows ends the process as soon as it returns from a close,
    // logoff or shutdown, so then it waits, a few seconds at most, until the command is Finished;
    // what the command cannot put back by then, the change record puts back at the next start.
    BOOL OnControl(DWORD type);
    void Finished();

private:
    HANDLE m_hStop;
    HANDLE m_hFinished;
};
