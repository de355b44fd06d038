#include "device/DeviceLock.h"

#include <algorithm>
#include <iterator>

namespace
{
// In the global namespace, so that a deployment agent running as a service and a technician's
// window in a user session meet the same objects.
constexpr wchar_t kDevice[] = L"Global\\Quorvex device";

// Each user's object, held open beside the device mutex so that a program kept waiting can say
// who to ask, and how messages name it.
struct UserNames
{
    DeviceUser user;
    LPCWSTR holder;
    LPCWSTR text;
};
constexpr UserNames kUsers[] = {
    {DeviceUser::Window, L"Global\\Quorvex device held by the window",
     L"the Quorvex Utility window"},
    {DeviceUser::Quorvexctl, L"Global\\Quorvex device held by quorvexctl", L"quorvexctl"},
    {DeviceUser::Service, L"Global\\Quorvex device held by the service",
     L"the Quorvex Utility service"},
};

const UserNames& NamesOf(DeviceUser user)
{
    return *std::find_if(std::begin(kUsers), std::end(kUsers),
                         [&](const UserNames& names) { return names.user == user; });
}

class MachineLock final : public IDeviceLock
{
public:
    ~MachineLock() override { LetGo(); }

    bool Acquire(DeviceUser self, DWORD nMilliseconds, HANDLE hStop) override
    {
        const ULONGLONG end = ::GetTickCount64() + nMilliseconds;
        for (;;)
        {
            if (!m_hDevice)
                m_hDevice = ::CreateMutexW(nullptr, FALSE, kDevice);
            const ULONGLONG now = ::GetTickCount64();
            const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
            if (m_hDevice)
            {
                // Abandoned: its holder ended without letting go; the device is free all the same.
                const HANDLE handles[] = {m_hDevice, hStop};
                const DWORD waited = ::WaitForMultipleObjects(hStop ? 2 : 1, handles, FALSE, left);
                if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
                {
                    ::CloseHandle(m_hDevice);
                    m_hDevice = nullptr;
                    return false;
                }
                m_hHolder = ::CreateMutexW(nullptr, FALSE, NamesOf(self).holder);
                return true;
            }
            // Made by a program whose objects this one may not open (a service, another user):
            // it exists only while that program holds the device.
            if (::GetLastError() != ERROR_ACCESS_DENIED || left == 0)
                return false;
            if (hStop && ::WaitForSingleObject(hStop, std::min<DWORD>(left, 100)) == WAIT_OBJECT_0)
                return false;
            if (!hStop)
                ::Sleep(std::min<DWORD>(left, 100));
        }
    }

    void Release() override { LetGo(); }

    std::optional<DeviceUser> Holder() override
    {
        for (const UserNames& names : kUsers)
        {
            if (HANDLE hHolder = ::OpenMutexW(SYNCHRONIZE, FALSE, names.holder))
            {
                ::CloseHandle(hHolder);
                return names.user;
            }
            if (::GetLastError() == ERROR_ACCESS_DENIED)
                return names.user;
        }
        return std::nullopt;
    }

private:
    void LetGo()
    {
        if (m_hHolder)
            ::CloseHandle(m_hHolder);
        if (m_hDevice)
        {
            ::ReleaseMutex(m_hDevice);
            ::CloseHandle(m_hDevice);
        }
        m_hHolder = nullptr;
        m_hDevice = nullptr;
    }

    HANDLE m_hDevice = nullptr;
    HANDLE m_hHolder = nullptr;
};

IDeviceLock* s_pLock = nullptr;
} // namespace

std::wstring HolderText(std::optional<DeviceUser> holder)
{
    return holder ? NamesOf(*holder).text : L"another program";
}

IDeviceLock& DeviceLock()
{
    static MachineLock machineLock;
    if (s_pLock)
        return *s_pLock;
    return machineLock;
}

void SetDeviceLock(IDeviceLock* pLock)
{
    s_pLock = pLock;
}
