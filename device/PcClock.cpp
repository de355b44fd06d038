#include "device/PcClock.h"

#include <atomic>

namespace
{
class Win32Clock final : public IPcClock
{
public:
    void GetLocalTime(SYSTEMTIME* pTime) override { ::GetLocalTime(pTime); }
};

Win32Clock g_win32Clock;
std::atomic<IPcClock*> g_pClock{&g_win32Clock};
} // namespace

void SetPcClock(IPcClock* pClock)
{
    g_pClock = pClock ? pClock : &g_win32Clock;
}

void PcLocalTime(SYSTEMTIME* pTime)
{
    g_pClock.load()->GetLocalTime(pTime);
}

std::wstring SystemMessage(DWORD error)
{
    wchar_t* pText = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&pText), 0, nullptr);
    std::wstring text = length ? std::wstring(pText, length) : std::wstring();
    ::LocalFree(pText);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text + L" (error " + std::to_wstring(error) + L")";
}
