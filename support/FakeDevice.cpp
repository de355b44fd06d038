/*
 * Installs a scripted Quorvex function table for as long as a FakeDevice lives, and answers each
 * call from what a test has set. Every operation in the table is a lambda that captures nothing;
 * it finds the current FakeDevice through the static pointer and calls Invoke. Invoke logs the
 * call, picks a queued or standing answer in Record, and writes that answer's outputs through
 * Fill. The constructor installs the table, the device lock and a per-process change-record
 * folder, and the destructor takes all three down again. The call log and the answers sit behind
 * one mutex.
 */
#include "support/FakeDevice.h"

#include "support/Files.h"

#include "device/ChangeRecord.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Set by the constructor and cleared by the destructor; every fake operation reaches its device
// through it, so it holds the most recently constructed FakeDevice.
FakeDevice* FakeDevice::s_pCurrent = nullptr;

namespace
{
// Carries the operation's name so that one generic lambda can hand it to Invoke; the arguments
// keep their declared types, and those types choose the Collect and Fill overloads.
template <class Result> struct FakeCall
{
    const char* name;
    template <class... Args> Result operator()(Args... args) const
    {
        return FakeDevice::Current()->Invoke<Result>(name, args...);
    }
};

// Get_BIOS_Version fills a caller's buffer: it needs the size as well as the pointer.
bool FakeGetBiosVersion(char* buffer, int size);

QuorvexFunctions MakeFakeFunctions()
{
    // Value-initialised, so any field the macro does not set stays empty.
    QuorvexFunctions functions{};
// QUORVEX_OPERATIONS expands FAKE_OPERATION once per operation with its result type, name,
// parenthesised parameter list and argument list, so each field gets a lambda that forwards to
// Invoke under the operation's own name. Get_BIOS_Version is assigned after the macro, so the
// version that copies the BIOS bytes is the one that stays.
#define FAKE_OPERATION(result, name, parameters, arguments)                                        \
    functions.name = [] parameters -> result { return FakeCall<result>{#name} arguments; };
    QUORVEX_OPERATIONS(FAKE_OPERATION)
#undef FAKE_OPERATION
    functions.Get_BIOS_Version = FakeGetBiosVersion;
    return functions;
}
} // namespace

namespace
{
bool FakeGetBiosVersion(char* buffer, int size)
{
    return FakeDevice::Current()->GetBiosVersion(buffer, size);
}
} // namespace

bool FakeDevice::GetBiosVersion(char* buffer, int size)
{
    // The call is logged like any other, with the size as its input and the buffer not listed; on
    // failure the buffer is left as it was.
    bool ok = Invoke<bool>("Get_BIOS_Version", buffer, size);
    if (ok && buffer && size > 0)
    {
        // Copies the bytes and their terminator, cut at size: with the default "QVX.TEST.01" (11
        // bytes), size 32 copies 12 bytes ending in the terminator, while size 8 copies 8 bytes
        // and no terminator.
        size_t length = std::min(m_biosBytes.size() + 1, static_cast<size_t>(size));
        std::memcpy(buffer, m_biosBytes.c_str(), length);
    }
    return ok;
}

// The change records of this test process alone, none left from an earlier test.
std::wstring FakeDevice::RecordFolder()
{
    // The process id keeps the records of two test processes running at once apart.
    return TempFolder() + L"quorvex-changes-" + std::to_wstring(::GetCurrentProcessId());
}

void FakeDevice::ClearRecords()
{
    const std::wstring folder = RecordFolder();
    WIN32_FIND_DATAW found = {};
    // A missing folder gives INVALID_HANDLE_VALUE, which is no error here because there is nothing
    // to clear; only files are deleted, and the folder stays for the destructor.
    const HANDLE hFind = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
        ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    while (::FindNextFileW(hFind, &found));
    ::FindClose(hFind);
}

void FakeDevice::LeaveRecord(const std::string& text, const wchar_t* name)
{
    ::CreateDirectoryW(RecordFolder().c_str(), nullptr);
    // The folder may not exist yet, so it is made first. CREATE_ALWAYS replaces a record of the
    // same name, so two calls with one name leave the later text.
    const HANDLE hFile = ::CreateFileW((RecordFolder() + L"\\" + name).c_str(), GENERIC_WRITE, 0,
                                       nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ::WriteFile(hFile, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(hFile);
}

FakeDevice::FakeDevice()
{
    // The pointer is set before the table is installed, so the first call through g_quorvex
    // already finds this device.
    s_pCurrent = this;
    g_quorvex = MakeFakeFunctions();
    SetDeviceLock(&lock);
    SetChangeRecordFolder(RecordFolder());
    // Deletes anything an earlier process with the same id left in the folder the programs were
    // just pointed at.
    ClearRecords();
}

FakeDevice::~FakeDevice()
{
    // Undoes the constructor in reverse order: the records and folder go first, then the programs
    // lose the folder, the table and the lock, and last of all the pointer the fake operations
    // use.
    ClearRecords();
    ::RemoveDirectoryW(RecordFolder().c_str());
    SetChangeRecordFolder(L"");
    g_quorvex = QuorvexFunctions{};
    SetDeviceLock(nullptr);
    s_pCurrent = nullptr;
}

void FakeDevice::Answer(const std::string& name, int result, std::vector<int> outputs)
{
    std::lock_guard lock(m_mutex);
    // Replaces any earlier standing answer for the name; queued answers are kept and still come
    // first.
    m_answers[name] = DeviceAnswer{result, std::move(outputs)};
}

void FakeDevice::AnswerOnce(const std::string& name, int result, std::vector<int> outputs)
{
    std::lock_guard lock(m_mutex);
    // Answers queue per name in order: two AnswerOnce calls answer the next two calls, and after
    // that the standing answer or the default takes over.
    m_queued[name].push_back(DeviceAnswer{result, std::move(outputs)});
}

DeviceAnswer FakeDevice::Record(DeviceCall call)
{
    std::lock_guard lock(m_mutex);
    std::string name = call.name;
    // The call is logged before its answer is chosen, whether or not any answer was set.
    m_calls.push_back(std::move(call));
    if (auto queued = m_queued.find(name); queued != m_queued.end() && !queued->second.empty())
    {
        DeviceAnswer answer = queued->second.front();
        queued->second.pop_front();
        return answer;
    }
    auto standing = m_answers.find(name);
    // With no answer set, the default DeviceAnswer is used: result 1 and no outputs, so the call
    // succeeds and writes nothing.
    return standing != m_answers.end() ? standing->second : DeviceAnswer{};
}

void FakeDevice::Fill(const DeviceAnswer& answer, size_t& next, int* pValue)
{
    // next counts every int* parameter, filled or not, so outputs line up with pointer positions.
    // With outputs {7} and two int* parameters, the first gets 7 and the second is left alone; a
    // null pointer still uses up its output.
    if (next < answer.outputs.size() && pValue)
        *pValue = answer.outputs[next];
    ++next;
}

std::vector<DeviceCall> FakeDevice::Calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<std::string> FakeDevice::CallNames() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const DeviceCall& call : m_calls)
        names.push_back(call.name);
    return names;
}

std::vector<DeviceCall> FakeDevice::CallsOf(const std::set<std::string>& names) const
{
    std::lock_guard lock(m_mutex);
    std::vector<DeviceCall> calls;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(calls),
                 [&](const DeviceCall& call) { return names.count(call.name) != 0; });
    return calls;
}

std::vector<std::string> FakeDevice::CallNamesOf(const std::set<std::string>& names) const
{
    // Goes through CallsOf instead of taking the lock here: std::mutex is not recursive, and
    // locking it again while held would deadlock.
    std::vector<std::string> kept;
    for (const DeviceCall& call : CallsOf(names))
        kept.push_back(call.name);
    return kept;
}

int FakeDevice::CountOf(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(
        m_calls.begin(), m_calls.end(), [&](const DeviceCall& call) { return call.name == name; }));
}

void FakeDevice::ClearCalls()
{
    std::lock_guard lock(m_mutex);
    // Clears only the log; standing and queued answers stay.
    m_calls.clear();
}
