// What the four settings pages share: the staged refresh on timer 1 (one device read per tick),
// the live poll on timer 2, and the rows of settings they show and Set. A page supplies its
// schedule and its rows; the settings model (device/Settings.h) supplies the rest.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "device/ChangePolicy.h"
#include "device/Settings.h"
#include "platform/Afx.h"

class CRefreshingPage : public CDialog
{
public:
    BOOL m_bRefreshStarted;
    // Set by StartRefresh; zero until then, so that a stray timer message reads no garbage.
    UINT m_nRefreshStep = 0;

    // Starts the staged refresh on the page's first showing; later calls do nothing until
    // ClearRefresh ("Load Default": the device holds other values now).
    void StartRefresh();
    void ClearRefresh() { m_bRefreshStarted = 0; }
    // Where Set reports: the main window's status line, and a failure in a message box too.
    using Reporter = std::function<void(const std::wstring& text, bool bFailed)>;
    void ReportTo(Reporter status) { m_status = std::move(status); }
    // The administrator's policy: the Set buttons are disabled and Set sends nothing.
    void TurnChangesOff();
    // A setting the administrator sets keeps its field (the device's value) but its list shows
    // the policy's value and cannot be changed, so that a Set sends it; a group whose settings
    // are all set so has nothing to send, and its Set button is disabled.
    void FollowPolicy(const SettingsPolicy& policy);

    struct LivePoll
    {
        int* pCount; // the page's program-wide s_nLivePollCount; its parity picks the read
        const Group* even;
        const Group* odd;
    };

    struct Schedule
    {
        UINT nInterval;                  // between staged reads, and before the live poll begins
        std::vector<const Group*> steps; // one group read per tick of timer 1
        std::optional<LivePoll> livePoll;
    };

    static constexpr UINT kLivePollInterval = 200;

protected:
    // One setting's field and, where it can be set, its choice list and the item chosen at start.
    // The setting is named with SettingNamed: a name no setting has does not compile.
    struct Row
    {
        const Setting& setting;
        CEdit* edit;
        CComboBox* list = nullptr;
        int initial = 0;
    };
    // A Set button: its control, the group it sends and the page's handler. A page declares its
    // buttons once; its message map and the buttons the policies turn off both come from there.
    template <class Page> struct SetButtonOf
    {
        int id;
        const Group* group;
        void (Page::*handler)();
    };

    template <class Page>
    CRefreshingPage(UINT nIDTemplate, Schedule schedule, std::vector<Row> rows,
                    const std::vector<SetButtonOf<Page>>& setButtons)
        : CRefreshingPage(nIDTemplate, std::move(schedule), std::move(rows))
    {
        std::transform(setButtons.begin(), setButtons.end(), std::back_inserter(m_setButtons),
                       [](const SetButtonOf<Page>& button) {
                           return SetButton{button.id, button.group};
                       });
    }

    // A page's message map: the timers of the staged refresh and the live poll, each Set
    // button, and what else the page maps.
    template <class Page>
    static MessageMap PageMessageMap(const std::vector<SetButtonOf<Page>>& setButtons,
                                     std::vector<MessageMapEntry> entries = {})
    {
        std::transform(setButtons.begin(), setButtons.end(), std::back_inserter(entries),
                       [](const SetButtonOf<Page>& button)
                       { return MapButtonClicked(button.id, button.handler); });
        return {GetThisMessageMap(), std::move(entries)};
    }
    static const MessageMap* GetThisMessageMap();

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent);

    // Reads the group and shows it in its rows: "?" when the read failed.
    void Refresh(const Group& group);
    // A value field shows the text from its start.
    static void SetFieldText(CEdit& field, LPCWSTR text);
    // Sends the group's lists as they stand and reports in the status line; on success the group
    // is read again.
    void Set(const Group& group);

private:
    enum : UINT_PTR
    {
        kStagedRefreshTimer = 1,
        kLivePollTimer = 2,
    };
    struct SetButton
    {
        int id;
        const Group* group;
    };

    void ShowStatus(const std::wstring& text, bool bFailed = false);

    CRefreshingPage(UINT nIDTemplate, Schedule schedule, std::vector<Row> rows);

    Schedule m_schedule;
    std::vector<Row> m_rows;
    std::vector<SetButton> m_setButtons;
    Reporter m_status;
    bool m_bChangesOff = false;
};
