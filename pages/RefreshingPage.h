// What the four settings pages share: the staged refresh on timer 1 (one device read per tick),
// the live poll on timer 2, the Set pattern, and the rule that turns a device value into text.
// A page supplies only its schedule, its reads, its code tables and its messages.
#pragma once

#include <optional>
#include <vector>

#include "device/SettingTexts.h"
#include "platform/Afx.h"

// "?" when the read failed; otherwise the code's text, or "Undefined" for a code outside the table.
void ShowCode(CEdit& field, int result, CodeTable table, int code);
// "?" when the read failed; otherwise the text the page formatted from the value.
void ShowValue(CEdit& field, int result, LPCWSTR text);
// Empties the list and inserts the items at their own positions, so that despite the list's sort
// style each item's index stays the code sent to the device.
void FillChoiceList(CComboBox& list, CodeTable items, int nSelect);

class CRefreshingPage : public CDialog
{
public:
    BOOL m_bRefreshStarted;
    // Set by StartRefresh; zero until then, so that a stray timer message reads no garbage.
    UINT m_nRefreshStep = 0;

    // Starts the staged refresh on the page's first showing; later calls do nothing until
    // "Load Default" clears m_bRefreshStarted.
    void StartRefresh();

protected:
    using Read = void (CRefreshingPage::*)();

    struct LivePoll
    {
        int* pCount; // the page's program-wide s_nLivePollCount; its parity picks the read
        Read evenRead;
        Read oddRead;
    };

    struct Schedule
    {
        UINT nInterval;          // between staged reads, and before the live poll begins
        std::vector<Read> steps; // one read per tick of timer 1
        std::optional<LivePoll> livePoll;
    };

    template <class Page> static Read AsRead(void (Page::*pfnRead)())
    {
        return static_cast<Read>(pfnRead);
    }

    CRefreshingPage(UINT nIDTemplate, Schedule schedule);

    void OnTimer(UINT_PTR nIDEvent);

    // The end of every Set: its message in the status line and, on success, the re-read of the
    // group it changed.
    void FinishSet(int result, LPCWSTR lpszSuccess, LPCWSTR lpszFailure, Read reread);

private:
    enum : UINT_PTR
    {
        kStagedRefreshTimer = 1,
        kLivePollTimer = 2,
    };
    static constexpr UINT kLivePollInterval = 200;

    Schedule m_schedule;
};
