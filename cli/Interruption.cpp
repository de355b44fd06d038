#include "cli/Interruption.h"

namespace
{
// Windows gives a handler about five seconds after a close, logoff or shutdown.
constexpr DWORD kPutBackMs = 4500;
} // namespace

Interruption::Interruption()
    : m_hStop(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hFinished(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

Interruption::~Interruption()
{
    ::CloseHandle(m_hStop);
    ::CloseHandle(m_hFinished);
}

BOOL Interruption::OnControl(DWORD type)
{
    ::SetEvent(m_hStop);
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        ::WaitForSingleObject(m_hFinished, kPutBackMs);
    return TRUE;
}

void Interruption::Finished()
{
    ::SetEvent(m_hFinished);
}
