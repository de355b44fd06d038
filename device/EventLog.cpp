/*
 * Writes the program's events to the Windows Application log under one source and builds the texts
 * they carry. The log is reached through EventLog, which returns a test's IEventLog when
 * SetEventLog has installed one, else a single ApplicationLog that registers its source lazily and
 * serialises writes with an SRW lock. AlarmEvents throttles device alarms per kind, so a kind
 * repeating within ten minutes is counted and not written, and the next written event reports the
 * count.
 */
#include "device/EventLog.h"

#include <algorithm>
#include <memory>

#include "device/SettingTexts.h"
#include "device/Text.h"

namespace
{
constexpr wchar_t kSource[] = L"Quorvex Utility";
// Ten minutes: 10 × 60 × 1000 = 600000 ms.
constexpr ULONGLONG kAlarmSpacingMs = 10ULL * 60 * 1000;

WORD TypeOf(DWORD id)
{
    // The top two bits of a message ID hold its severity: 3 is logged as an error, 2 as a warning,
    // and 1 or 0 as information.
    switch (id >> 30)
    {
    case 3:
        return EVENTLOG_ERROR_TYPE;
    case 2:
        return EVENTLOG_WARNING_TYPE;
    default:
        return EVENTLOG_INFORMATION_TYPE;
    }
}

class ApplicationLog final : public IEventLog
{
public:
    ~ApplicationLog() override
    {
        if (m_hSource)
            ::DeregisterEventSource(m_hSource);
    }

    void Write(DWORD id, const std::vector<std::wstring>& strings) override
    {
        ::AcquireSRWLockExclusive(&m_lock);
        // m_bOpened is set before the attempt, so a failed registration is not retried: m_hSource
        // stays null and every later write is dropped.
        if (!m_bOpened)
        {
            m_bOpened = true;
            m_hSource = ::RegisterEventSourceW(nullptr, kSource);
            m_user = UserSid();
        }
        if (m_hSource)
        {
            // The inserts point into the caller's strings, which outlive the ReportEventW call.
            std::vector<LPCWSTR> inserts(strings.size());
            std::transform(strings.begin(), strings.end(), inserts.begin(),
                           [](const std::wstring& text) { return text.c_str(); });
            ::ReportEventW(m_hSource, TypeOf(id), 0, id, m_user ? m_user->data() : nullptr,
                           static_cast<WORD>(inserts.size()), 0, inserts.data(), nullptr);
        }
        ::ReleaseSRWLockExclusive(&m_lock);
    }

private:
    // The account the program runs as, which Event Viewer shows as the event's user.
    static std::unique_ptr<std::vector<BYTE>> UserSid()
    {
        HANDLE hToken = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hToken))
            return nullptr;
        DWORD size = 0;
        ::GetTokenInformation(hToken, TokenUser, nullptr, 0, &size);
        auto buffer = std::make_unique<std::vector<BYTE>>(size);
        const bool ok =
            size > 0 && ::GetTokenInformation(hToken, TokenUser, buffer->data(), size, &size);
        ::CloseHandle(hToken);
        if (!ok)
            return nullptr;
        // The SID lies inside buffer, so it is copied into a vector of its own length before
        // buffer is freed.
        const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer->data())->User.Sid;
        auto copy = std::make_unique<std::vector<BYTE>>(::GetLengthSid(sid));
        ::CopySid(static_cast<DWORD>(copy->size()), copy->data(), sid);
        return copy;
    }

    SRWLOCK m_lock = SRWLOCK_INIT;
    bool m_bOpened = false;
    HANDLE m_hSource = nullptr;
    std::unique_ptr<std::vector<BYTE>> m_user;
};

IEventLog* s_pLog = nullptr;

} // namespace

IEventLog& EventLog()
{
    // Built on the first call even when a test's log is in place.
    static ApplicationLog applicationLog;
    if (s_pLog)
        return *s_pLog;
    return applicationLog;
}

void SetEventLog(IEventLog* pLog)
{
    s_pLog = pLog;
}

std::wstring ProgramText(DeviceUser program)
{
    // "the Quorvex Utility window" begins a sentence; "quorvexctl" keeps its case.
    std::wstring text = HolderText(program);
    // rfind at position 0 tests for the prefix: "the Quorvex Utility window" becomes "The Quorvex
    // Utility window", while "quorvexctl" and "another program" stay as they are.
    if (text.rfind(L"the ", 0) == 0)
        text[0] = L'T';
    return text;
}

std::wstring ChangeLines(const std::vector<SettingChange>& changes)
{
    std::wstring lines;
    for (const SettingChange& change : changes)
    {
        if (!lines.empty())
            lines += L"\r\n";
        // With an empty from, a change prints as "name (label): ? -> to", then ", status" when one
        // is given; lines are joined by CRLF with none after the last.
        lines += Wide(change.name) + L" (" + change.label + L"): " +
                 (change.from.empty() ? L"?" : change.from) + L" -> " + change.to;
        if (!change.status.empty())
            lines += L", " + Wide(change.status);
    }
    return lines;
}

std::wstring ActionChangeText(const DeviceAction& action)
{
    return (action.bChangesEverySetting ? L"Every setting: the factory defaults ("
                                        : L"Flash: the settings the device holds (") +
           std::wstring(action.call.action) + L").";
}

void ReportWindowAction(const DeviceAction& action, bool bDone)
{
    EventLog().Write(bDone ? MSG_CHANGE_MADE : MSG_CHANGE_NOT_MADE,
                     {ProgramText(DeviceUser::Window), action.call.action,
                      bDone ? action.call.Succeeded() : action.call.Failed(),
                      ActionChangeText(action)});
}

void AlarmEvents::Alarm(BYTE alarmBits)
{
    const ULONGLONG now = m_milliseconds();
    for (const AlarmText& alarm : kAlarmTexts)
    {
        if (!(alarmBits & alarm.mask))
            continue;
        ::AcquireSRWLockExclusive(&m_lock);
        Kind& kind = m_kinds[alarm.mask];
        // The first alarm of a kind is always written. Alarms at 0, 3, 7 and 12 minutes: the one
        // at 0 is written, 3 and 7 are counted, and 12 is written with "(and 2 more…)".
        const bool bWrite = !kind.last || now - *kind.last >= kAlarmSpacingMs;
        // Read before it is reset so that the written event reports the skipped alarms.
        const int nLeftOut = kind.nLeftOut;
        if (bWrite)
        {
            kind.last = now;
            kind.nLeftOut = 0;
        }
        else
            ++kind.nLeftOut;
        ::ReleaseSRWLockExclusive(&m_lock);
        // The event is written after m_lock is released, so this lock is never held while the log
        // takes its own.
        if (!bWrite)
            continue;
        std::wstring text = alarm.text;
        if (nLeftOut > 0)
            text += L" (and " + std::to_wstring(nLeftOut) +
                    L" more of this kind since the last "
                    L"event, which were not written one by one)";
        // A mask with either of the two lowest bits set is logged as a voltage alarm; any other as
        // a temperature alarm.
        const bool bVoltage = alarm.mask & 0x03;
        EventLog().Write(bVoltage ? MSG_VOLTAGE_ALARM : MSG_TEMPERATURE_ALARM,
                         {ProgramText(m_program), text});
    }
}
