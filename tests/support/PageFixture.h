// A fixture for one settings page: which device operations and fields are its own, so a test can
// see what an action read and wrote on that page and nothing else.
#pragma once

#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MainWindowFixture.h"

// A choice list's items, in code order, and the item selected at start.
struct ChoiceList
{
    int id;
    std::vector<std::wstring> items;
    int initial;
};

using FieldTexts = std::vector<std::pair<int, const wchar_t*>>;

// Stands in every field before an action, so that what the action wrote can be told apart.
inline constexpr const wchar_t* kUntouched = L"-";

// One read of the staged refresh: what the device answers and what the page then shows.
struct ReadCase
{
    const char* label;
    int step; // of the staged refresh, 100 ms apart
    const char* operation;
    int result;
    std::vector<int> outputs;
    FieldTexts shows;
};

// One "Set": the lists chosen, what the device is passed and answers, what the page then shows.
struct SetCase
{
    const char* label;
    int button;
    std::vector<std::pair<int, int>> choose; // list id, index (-1: no selection)
    const char* operation;
    int result;
    std::vector<int> passes;
    const wchar_t* status;
    const char* reread; // called only on success
    int rereadResult;
    std::vector<int> rereadOutputs;
    FieldTexts shows; // after the re-read
    // Calls the page makes before `operation`, each answering 1, with what they are passed.
    std::vector<std::pair<const char*, std::vector<int>>> before = {};
};

// One read of the staged refresh or the live poll: how long after the one before it comes, and
// the fields it fills.
struct ScheduledRead
{
    UINT after;
    const char* operation;
    FieldTexts fills = {};
};

void PrintTo(const ReadCase& c, std::ostream* os);
void PrintTo(const SetCase& c, std::ostream* os);

class PageTest : public MainWindowTest
{
protected:
    PageTest(int nTab, std::set<std::string> operations, std::vector<int> fields)
        : m_nTab(nTab), m_operations(std::move(operations)), m_fields(std::move(fields))
    {
    }

    CDialog& Page() const;

    // Opens the window, lets page 1 finish its own reads and shows this page; its staged refresh
    // is then armed but has read nothing yet.
    void OpenOnPage();
    // The calls of this page's operations, in order: with what they were passed, or by name.
    std::vector<DeviceCall> PageCalls() const;
    std::vector<std::string> PageCallNames() const;
    void MarkFields();
    // Every field shows its text in `expected`, or is untouched.
    void ExpectFields(const FieldTexts& expected);
    // Each list holds its items in device order and starts on its initial one.
    void ExpectLists(std::span<const ChoiceList> lists);
    int CurSel(int id) const;

    // From now on, the page reads nothing a millisecond before each read and exactly that read
    // at its time, and each field stays untouched until a read fills it. What the fields then show.
    FieldTexts CheckSchedule(const std::vector<ScheduledRead>& reads);
    // The read writes only its own fields, leaves the status line alone and opens no box.
    void CheckRead(const ReadCase& c);
    // The Set passes the list indexes unchanged, reports in the status line, re-reads only after
    // success, and moves no list.
    void CheckSet(const SetCase& c, std::span<const ChoiceList> lists);

    const int m_nTab;
    const std::set<std::string> m_operations;
    const std::vector<int> m_fields;
};
