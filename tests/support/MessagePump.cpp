/*
 * Waits on handles without blocking this thread's windows. PumpMessagesUntil drains the queue,
 * then makes one wait on the handles still pending plus any input, and drops each handle as it is
 * signalled. SignallingThread sets a manual-reset event once its body returns, and its destructor
 * waits on that event through the pump before joining.
 */
#include "tests/support/MessagePump.h"

bool PumpMessagesUntil(const std::vector<HANDLE>& handles, DWORD timeoutMs)
{
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    std::vector<HANDLE> pending = handles;
    for (;;)
    {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (pending.empty())
            return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            return false;
        // One wait for a signalled handle, a sent message or any other input: a pump that polls
        // every handle in turn would slow the senders it serves.
        const DWORD count = static_cast<DWORD>(pending.size());
        const DWORD result =
            ::MsgWaitForMultipleObjectsEx(count, pending.data(), static_cast<DWORD>(deadline - now),
                                          QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // Results below WAIT_OBJECT_0 + count name a signalled handle: with two pending and a
        // result of WAIT_OBJECT_0 + 1, the second is erased. WAIT_OBJECT_0 + count means input
        // arrived and the loop drains it. A timeout loops to the deadline check. Anything else,
        // such as a failed wait, gives false.
        if (result < WAIT_OBJECT_0 + count)
            pending.erase(pending.begin() + (result - WAIT_OBJECT_0));
        else if (result != WAIT_OBJECT_0 + count && result != WAIT_TIMEOUT)
            return false;
    }
}

// m_hDone is declared before m_thread, so the event exists before the thread can set it.
SignallingThread::SignallingThread(std::function<void()> body)
    : m_hDone(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_thread(
                                                                  [this, body = std::move(body)]
                                                                  {
                                                                      body();
                                                                      ::SetEvent(m_hDone);
                                                                  })
{
}

SignallingThread::~SignallingThread()
{
    // A bare join could block forever while the body sends to a window of this thread.
    PumpMessagesUntil({m_hDone}, INFINITE);
    m_thread.join();
    ::CloseHandle(m_hDone);
}
