#pragma once

#include "platform/Afx.h"

// The "Event" page: a time-stamped log of the alarms that the device library reports through its
// callback, holding the newest 100 lines.
class CEventPage : public CDialog
{
public:
    static const CRuntimeClass classCEventPage;

    CEventPage();
    ~CEventPage() override = default;
    const CRuntimeClass* GetRuntimeClass() const override;
    const MessageMap* GetMessageMap() const override;

    CListBox m_listEvent;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // Adds the lines queued by AddEventLog since the last time, on the user-interface thread.
    LRESULT OnAddEventLog(WPARAM, LPARAM);
    void OnDestroy();
};

// The one Event page of the process; set before the callback is registered. Only the
// user-interface thread may use it.
extern CEventPage* g_pEventPage;

// The device library's alarm callback, on whatever thread the library chooses: one log line per
// set alarm bit.
void SystemAlarmCallBack(int alarmBits);

// Stamps the line with the local time now and queues it for the Event page. The text must have
// static storage: it may be read after this function has returned.
void AddEventLog(LPCWSTR lpszText);
