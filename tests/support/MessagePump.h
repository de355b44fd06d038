// Waiting in a test thread that owns windows: other threads' sends reach this thread's windows
// only while it retrieves messages, so every wait here keeps handling them.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>
#include <vector>

// Handles this thread's messages until every handle is signalled; false when the time runs out
// first.
bool PumpMessagesUntil(const std::vector<HANDLE>& handles, DWORD timeoutMs);

// A std::thread that signals an event when its body has returned, so that a test can wait for it
// together with its message queue.
class SignallingThread
{
public:
    explicit SignallingThread(std::function<void()> body);
    // Waits, handling messages, for a body still running: it may be sending to this thread.
    ~SignallingThread();
    SignallingThread(const SignallingThread&) = delete;
    SignallingThread& operator=(const SignallingThread&) = delete;

    HANDLE Done() const { return m_hDone; }

private:
    HANDLE m_hDone;
    std::thread m_thread;
};
