/*
 * Drives one settings page of the real window against the fake device. Calls are filtered to the
 * page's own operations. Fields are first set to kUntouched, so any text that differs was written
 * by the action. Virtual time is stepped to one millisecond before each expected read and then
 * across it. CheckRead and CheckSet both start from OpenOnPage.
 */
#include "tests/support/PageFixture.h"

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Parameterised tests show the case's label as their name.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.label;
}

void PrintTo(const SetCase& c, std::ostream* os)
{
    *os << c.label;
}

CDialog& PageTest::Page() const
{
    return TabPage(m_nTab);
}

// The first page's reads are run out and cleared, so only this page's calls are counted.
void PageTest::OpenOnPage()
{
    Open();
    FinishStagedRefresh();
    device.ClearCalls();
    SelectTab(m_nTab);
}

std::vector<DeviceCall> PageTest::PageCalls() const
{
    return device.CallsOf(m_operations);
}

std::vector<std::string> PageTest::PageCallNames() const
{
    return device.CallNamesOf(m_operations);
}

void PageTest::MarkFields()
{
    for (int id : m_fields)
        ::SetDlgItemTextW(Page().m_hWnd, id, kUntouched);
}

// A field missing from `expected` must still read kUntouched.
void PageTest::ExpectFields(const FieldTexts& expected)
{
    for (int id : m_fields)
    {
        auto it = std::find_if(expected.begin(), expected.end(),
                               [id](const auto& field) { return field.first == id; });
        EXPECT_EQ(ControlText(Page(), id), it == expected.end() ? kUntouched : it->second)
            << "field " << id;
    }
}

void PageTest::ExpectLists(std::span<const ChoiceList> lists)
{
    for (const ChoiceList& list : lists)
    {
        EXPECT_THAT(ComboItems(Page(), list.id), ElementsAreArray(list.items))
            << "list " << list.id;
        EXPECT_EQ(CurSel(list.id), list.initial) << "list " << list.id;
    }
}

int PageTest::CurSel(int id) const
{
    return int(::SendDlgItemMessageW(Page().m_hWnd, id, CB_GETCURSEL, 0, 0));
}

// With reads after 10 and then 100: nothing at 9 ms, the first read at 10, nothing at 109, the
// second at 110.
FieldTexts PageTest::CheckSchedule(const std::vector<ScheduledRead>& reads)
{
    MarkFields();
    device.ClearCalls();
    FieldTexts shown;
    UINT elapsed = 0;
    for (const ScheduledRead& read : reads)
    {
        elapsed += read.after;
        SCOPED_TRACE(::testing::Message() << read.operation << " at " << elapsed << " ms");
        Advance(read.after - 1);
        EXPECT_THAT(PageCallNames(), ::testing::IsEmpty());
        ExpectFields(shown);
        Advance(1);
        EXPECT_THAT(PageCallNames(), ElementsAre(read.operation));
        device.ClearCalls();
        for (const auto& [id, text] : read.fills)
        {
            // The older text for the field is dropped, so a later read replaces it and find_if in
            // ExpectFields sees only the newest.
            std::erase_if(shown, [id = id](const auto& field) { return field.first == id; });
            shown.emplace_back(id, text);
        }
        ExpectFields(shown);
    }
    return shown;
}

void PageTest::CheckRead(const ReadCase& c)
{
    device.Answer(c.operation, c.result, c.outputs);
    OpenOnPage();
    // For step 2, 209 ms pass before marking the fields, and the next millisecond brings the read
    // due at 210 ms.
    Advance(10 + 100 * c.step - 1);
    MarkFields();
    device.ClearCalls();
    Advance(1);
    EXPECT_THAT(PageCallNames(), ElementsAre(c.operation));
    ExpectFields(c.shows);
    EXPECT_EQ(Status(), L"");
}

void PageTest::CheckSet(const SetCase& c, std::span<const ChoiceList> lists)
{
    OpenOnPage();
    // Lets this page's own staged refresh finish before the click, so its reads do not mix with
    // the Set's calls.
    FinishStagedRefresh();
    for (const auto& [list, index] : c.choose)
        SelectItem(Page(), list, index);
    MarkFields();
    device.ClearCalls();
    device.Answer(c.operation, c.result);
    device.Answer(c.reread, c.rereadResult, c.rereadOutputs);
    // Drops events from opening the window, so only the click's event is counted.
    seams.events.events.clear();

    Click(Page(), c.button);

    // One event of the change, with the status line's outcome.
    ASSERT_EQ(seams.events.events.size(), 1u);
    const RecordedEvent& event = seams.events.events[0];
    // A result of 1 counts as success here and below.
    EXPECT_EQ(event.id, c.result == 1 ? MSG_CHANGE_MADE : MSG_CHANGE_NOT_MADE);
    EXPECT_EQ(event.strings[0], L"The Quorvex Utility window");
    EXPECT_EQ(event.strings[2], c.status);
    EXPECT_THAT(event.strings[3], ::testing::HasSubstr(L" -> "));

    const bool succeeded = c.result == 1;
    // Expected order: each `before` call, then the operation, then the re-read only on success.
    std::vector<std::string> expected;
    for (const auto& [name, inputs] : c.before)
        expected.push_back(name);
    expected.push_back(c.operation);
    if (succeeded)
        expected.push_back(c.reread);
    EXPECT_THAT(PageCallNames(), ElementsAreArray(expected));
    const std::vector<DeviceCall> calls = device.CallsOf(m_operations);
    // Makes sure calls[c.before.size()], the operation itself, exists before it is read.
    ASSERT_GT(calls.size(), c.before.size());
    for (size_t i = 0; i < c.before.size(); ++i)
        EXPECT_THAT(calls[i].inputs, ElementsAreArray(c.before[i].second)) << c.before[i].first;
    EXPECT_THAT(calls[c.before.size()].inputs, ElementsAreArray(c.passes));
    EXPECT_EQ(Status(), c.status);
    // After a failure every field must stay kUntouched.
    ExpectFields(succeeded ? c.shows : FieldTexts{});
    // The status line is hidden: a failure is said in a box too, with the same text.
    if (succeeded)
        EXPECT_TRUE(seams.boxes.boxes.empty());
    else
    {
        ASSERT_EQ(seams.boxes.boxes.size(), 1u);
        const RecordedBox& box = seams.boxes.boxes[0];
        EXPECT_EQ(box.text, c.status);
        EXPECT_EQ(box.caption, L"Quorvex_Utility");
        EXPECT_EQ(box.nType, UINT(MB_ICONEXCLAMATION));
        EXPECT_EQ(box.hOwner, dlg->m_hWnd);
    }
    for (const ChoiceList& list : lists)
    {
        // A list keeps its initial item unless `choose` picked it. If several entries name the
        // same list, the last one wins.
        int selected = list.initial;
        for (const auto& [id, index] : c.choose)
            if (id == list.id)
                selected = index;
        EXPECT_EQ(CurSel(list.id), selected) << "list " << list.id;
    }
}
