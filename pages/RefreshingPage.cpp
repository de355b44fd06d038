#include "pages/RefreshingPage.h"

#include "app/ShowStatus.h"

#include <cwchar>

namespace
{
// A field is written only when its text changes: every write repaints it, and a live poll mostly
// reads what the field already shows.
void SetFieldText(CEdit& field, LPCWSTR text)
{
    wchar_t current[128] = {};
    ::GetWindowTextW(field.m_hWnd, current, 128);
    if (std::wcscmp(current, text) != 0)
        field.SetWindowText(text);
}
} // namespace

void ShowCode(CEdit& field, int result, CodeTable table, int code)
{
    if (result != 1)
        SetFieldText(field, L"?");
    else if (code < 0 || static_cast<size_t>(code) >= table.size())
        SetFieldText(field, L"Undefined");
    else
        SetFieldText(field, table[static_cast<size_t>(code)]);
}

void ShowValue(CEdit& field, int result, LPCWSTR text)
{
    SetFieldText(field, result == 1 ? text : L"?");
}

void FillChoiceList(CComboBox& list, CodeTable items, int nSelect)
{
    list.ResetContent();
    for (size_t i = 0; i < items.size(); ++i)
        list.InsertString(static_cast<int>(i), items[i]);
    list.SetCurSel(nSelect);
}

CRefreshingPage::CRefreshingPage(UINT nIDTemplate, Schedule schedule)
    : CDialog(nIDTemplate), m_bRefreshStarted(0), m_schedule(std::move(schedule))
{
}

void CRefreshingPage::StartRefresh()
{
    if (m_bRefreshStarted)
        return;
    m_bRefreshStarted = 1;
    m_nRefreshStep = 0;
    // Arming the timer again replaces a pending tick, so a refresh still under way starts over.
    SetTimer(kStagedRefreshTimer, 0, nullptr);
}

void CRefreshingPage::OnTimer(UINT_PTR nIDEvent)
{
    // Each timer is killed first and armed again only after its read, so the interval counts from
    // the end of a read and ticks never pile up behind a slow device.
    if (nIDEvent == kStagedRefreshTimer)
    {
        KillTimer(kStagedRefreshTimer);
        if (m_nRefreshStep < m_schedule.steps.size())
            (this->*m_schedule.steps[m_nRefreshStep])();
        ++m_nRefreshStep;
        if (m_nRefreshStep < m_schedule.steps.size())
            SetTimer(kStagedRefreshTimer, m_schedule.nInterval, nullptr);
        else if (m_schedule.livePoll)
            SetTimer(kLivePollTimer, m_schedule.nInterval, nullptr);
    }
    else if (nIDEvent == kLivePollTimer && m_schedule.livePoll)
    {
        KillTimer(kLivePollTimer);
        if (IsWindowVisible())
        {
            LivePoll& poll = *m_schedule.livePoll;
            (this->*(*poll.pCount % 2 == 0 ? poll.evenRead : poll.oddRead))();
            ++*poll.pCount;
        }
        SetTimer(kLivePollTimer, kLivePollInterval, nullptr);
    }
    CDialog::OnTimer(nIDEvent);
}

void CRefreshingPage::FinishSet(int result, LPCWSTR lpszSuccess, LPCWSTR lpszFailure, Read reread)
{
    if (result != 1)
    {
        ShowStatus(lpszFailure);
        return;
    }
    ShowStatus(lpszSuccess);
    (this->*reread)();
}
