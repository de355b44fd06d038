// The Windows event log as tests see it: every event written, in order, and none reaches the
// machine's log.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "device/EventLog.h"

struct RecordedEvent
{
    DWORD id;
    std::vector<std::wstring> strings;

    // The inserts on one line each, to search in.
    std::wstring Text() const
    {
        std::wstring text;
        for (const std::wstring& insert : strings)
            text += insert + L"\n";
        return text;
    }
};

class RecordedEvents : public IEventLog
{
public:
    RecordedEvents() { SetEventLog(this); }
    ~RecordedEvents() override { SetEventLog(nullptr); }
    RecordedEvents(const RecordedEvents&) = delete;
    RecordedEvents& operator=(const RecordedEvents&) = delete;

    // The library may call back on a thread of its own.
    void Write(DWORD id, const std::vector<std::wstring>& strings) override
    {
        ::AcquireSRWLockExclusive(&m_lock);
        events.push_back({id, strings});
        ::ReleaseSRWLockExclusive(&m_lock);
    }

    std::vector<DWORD> Ids() const
    {
        std::vector<DWORD> ids;
        for (const RecordedEvent& event : events)
            ids.push_back(event.id);
        return ids;
    }

    std::vector<RecordedEvent> events;

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
};
