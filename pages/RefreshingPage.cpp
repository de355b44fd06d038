#include "pages/RefreshingPage.h"

#include "device/ChangePolicy.h"
#include "device/EventLog.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace
{

// Inserts each item at its own position, so that despite the list's sort style each item's index
// stays the code sent to the device.
void FillChoiceList(CComboBox& list, const Setting& setting, int nSelect)
{
    list.ResetContent();
    for (int i = 0; i < setting.Codes(); ++i)
    {
        const std::wstring item = setting.kind == Kind::Number
                                      ? std::to_wstring(i)
                                      : setting.ChoiceItems()[static_cast<size_t>(i)];
        list.InsertString(i, item.c_str());
    }
    list.SetCurSel(nSelect);
}

// What a value field shows; no value's text comes near the buffer's length.
std::wstring FieldText(const CEdit& field)
{
    wchar_t text[128] = {};
    ::GetWindowTextW(field.m_hWnd, text, 128);
    return text;
}
} // namespace

CRefreshingPage::CRefreshingPage(UINT nIDTemplate, Schedule schedule, std::vector<Row> rows)
    : CDialog(nIDTemplate), m_bRefreshStarted(0), m_schedule(std::move(schedule)),
      m_rows(std::move(rows))
{
}

const MessageMap* CRefreshingPage::GetThisMessageMap()
{
    static const MessageMap map{CDialog::GetThisMessageMap(),
                                {MapTimer(&CRefreshingPage::OnTimer)}};
    return &map;
}

BOOL CRefreshingPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const Row& row : m_rows)
        if (row.list)
            FillChoiceList(*row.list, row.setting, row.initial);
    return TRUE;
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
            Refresh(*m_schedule.steps[m_nRefreshStep]);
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
            Refresh(*(*poll.pCount % 2 == 0 ? poll.even : poll.odd));
            ++*poll.pCount;
        }
        SetTimer(kLivePollTimer, kLivePollInterval, nullptr);
    }
    CDialog::OnTimer(nIDEvent);
}

// A field is written only when its text changes: every write repaints it, and a live poll mostly
// reads what the field already shows.
void CRefreshingPage::SetFieldText(CEdit& field, LPCWSTR text)
{
    if (FieldText(field) == text)
        return;
    field.SetWindowText(text);
    // A text wider than its field shows its start, as it is read (the edit control may have
    // scrolled to its end): the first letters of a BIOS version tell a simulator from a device.
    ::SendMessageW(field.m_hWnd, EM_SETSEL, 0, 0);
    ::SendMessageW(field.m_hWnd, EM_SCROLLCARET, 0, 0);
}

void CRefreshingPage::Refresh(const Group& group)
{
    int values[8] = {};
    const int result = group.read(values);
    for (const Row& row : m_rows)
        if (row.setting.group == &group)
            SetFieldText(*row.edit, result == 1
                                        ? TextOf(row.setting, values[row.setting.slot]).c_str()
                                        : L"?");
}

void CRefreshingPage::TurnChangesOff()
{
    m_bChangesOff = true;
    for (const SetButton& button : m_setButtons)
        ::EnableWindow(::GetDlgItem(m_hWnd, button.id), FALSE);
}

void CRefreshingPage::FollowPolicy(const SettingsPolicy& policy)
{
    for (const Row& row : m_rows)
        if (const std::optional<int> code = policy.CodeOf(row.setting); code && row.list)
        {
            row.list->SetCurSel(*code);
            ::EnableWindow(row.list->m_hWnd, FALSE);
        }
    for (const SetButton& button : m_setButtons)
        if (std::all_of(m_rows.begin(), m_rows.end(),
                        [&](const Row& row) {
                            return row.setting.group != button.group || !row.list ||
                                   policy.CodeOf(row.setting);
                        }))
            ::EnableWindow(::GetDlgItem(m_hWnd, button.id), FALSE);
}

void CRefreshingPage::Set(const Group& group)
{
    // A disabled button sends nothing, but a message to it still could.
    if (m_bChangesOff)
    {
        ShowStatus(kChangesTurnedOff);
        return;
    }
    int values[8] = {};
    for (const Row& row : m_rows)
        if (row.setting.group == &group && row.list)
            values[row.setting.slot] = row.list->GetCurSel();
    const SetCall* failed = Send(group, values, Purpose::Change).failed;
    // The event lists each setting from what its field showed to what was sent.
    std::vector<SettingChange> changes;
    for (const Row& row : m_rows)
        if (row.setting.group == &group && row.list)
        {
            changes.push_back({row.setting.name, Wide(row.setting.label), FieldText(*row.edit),
                               TextOf(row.setting, values[row.setting.slot]),
                               failed ? "failed" : "sent"});
        }
    const std::wstring status = failed ? failed->Failed() : group.set->Succeeded();
    EventLog().Write(
        failed ? MSG_CHANGE_NOT_MADE : MSG_CHANGE_MADE,
        {ProgramText(DeviceUser::Window), group.set->action, status, ChangeLines(changes)});
    ShowStatus(status, failed != nullptr);
    if (!failed)
        Refresh(group);
}

void CRefreshingPage::ShowStatus(const std::wstring& text, bool bFailed)
{
    if (m_status)
        m_status(text, bFailed);
}
