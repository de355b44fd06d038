// A scripted stand-in for Quorvex.dll: every operation records its call (name, values passed in,
// thread) and answers with the result and outputs a test has set. By default every operation
// succeeds and writes nothing.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device/DeviceLock.h"
#include "device/Quorvex.h"

struct DeviceCall
{
    std::string name;
    std::vector<int> inputs; // the values passed in, in order; outputs are not listed
    DWORD threadId;
};

struct DeviceAnswer
{
    int result = 1;
    std::vector<int> outputs; // written to the output parameters in order; missing ones untouched
};

// The machine-wide device lock as the programs meet it beside a fake device: free, unless a test
// makes it busy and says who holds it.
class FakeDeviceLock : public IDeviceLock
{
public:
    bool Acquire(DeviceUser self, DWORD nMilliseconds, HANDLE = nullptr) override
    {
        lastUser = self;
        lastWaitMs = nMilliseconds;
        held = !busy;
        return held;
    }
    void Release() override { held = false; }
    std::optional<DeviceUser> Holder() override { return holder; }

    bool busy = false;
    std::optional<DeviceUser> holder; // when busy: who, or nobody that can be told
    bool held = false;
    std::optional<DeviceUser> lastUser;
    DWORD lastWaitMs = 0;
};

class FakeDevice
{
public:
    FakeDevice();
    ~FakeDevice();
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    // The answer for every later call of the operation.
    void Answer(const std::string& name, int result, std::vector<int> outputs = {});
    // An answer for the next call only; queued answers come before the standing one.
    void AnswerOnce(const std::string& name, int result, std::vector<int> outputs = {});
    // The bytes Get_BIOS_Version copies into the buffer: a terminator is added only if it fits.
    void SetBiosBytes(std::string bytes) { m_biosBytes = std::move(bytes); }

    std::vector<DeviceCall> Calls() const;
    std::vector<std::string> CallNames() const;
    // Only the calls of the named operations, e.g. those of one page.
    std::vector<DeviceCall> CallsOf(const std::set<std::string>& names) const;
    std::vector<std::string> CallNamesOf(const std::set<std::string>& names) const;
    int CountOf(const std::string& name) const;
    void ClearCalls();
    SystemAlarmCallBackProc RegisteredCallback() const { return m_callback; }

    // Runs inside every call, after the outputs are written, on the calling thread.
    std::function<void(const std::string& name)> onCall;

    static FakeDevice* Current() { return s_pCurrent; }

    FakeDeviceLock lock;

    // Where the programs keep their change records beside the fake device; emptied by ClearRecords.
    static std::wstring RecordFolder();
    static void ClearRecords();
    // What a process killed in the middle of a change leaves behind.
    static void LeaveRecord(const std::string& text,
                            const wchar_t* name = L"0001d96f5e8a1c00-4242.change");

    bool GetBiosVersion(char* buffer, int size);

    template <class Result, class... Args> Result Invoke(const char* name, Args... args)
    {
        DeviceCall call{name, {}, ::GetCurrentThreadId()};
        (Collect(call, args), ...);
        DeviceAnswer answer = Record(std::move(call));
        [[maybe_unused]] size_t nextOutput = 0;
        (Fill(answer, nextOutput, args), ...);
        if (onCall)
            onCall(name);
        return static_cast<Result>(answer.result);
    }

private:
    DeviceAnswer Record(DeviceCall call);
    void Collect(DeviceCall& call, int value) { call.inputs.push_back(value); }
    void Collect(DeviceCall&, int*) {}
    void Collect(DeviceCall&, char*) {}
    void Collect(DeviceCall&, SystemAlarmCallBackProc callback) { m_callback = callback; }
    void Fill(const DeviceAnswer& answer, size_t& next, int* pValue);
    void Fill(const DeviceAnswer&, size_t&, int) {}
    void Fill(const DeviceAnswer&, size_t&, SystemAlarmCallBackProc) {}
    void Fill(const DeviceAnswer&, size_t&, char*) {}

    mutable std::mutex m_mutex;
    std::vector<DeviceCall> m_calls;
    std::map<std::string, DeviceAnswer> m_answers;
    std::map<std::string, std::deque<DeviceAnswer>> m_queued;
    std::string m_biosBytes = "QVX.TEST.01";
    SystemAlarmCallBackProc m_callback = nullptr;

    static FakeDevice* s_pCurrent;
};
