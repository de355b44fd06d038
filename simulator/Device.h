// The simulated device: its state, shared by every export and the alarm thread, and the one way
// every operation takes its turn with it (perform).
#pragma once

#include "Alarms.h"
#include "Flash.h"
#include "Host.h"
#include "Scenario.h"
#include "Settings.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>

namespace quorvex_sim
{

// Marked as the simulator's in the first field a technician sees, so that a simulator left beside
// the program on a vehicle can never pass for the device.
constexpr char biosVersion[] = "SIMULATOR";
constexpr int dllMajor = 1;
constexpr int dllMinor = 0;
constexpr int hwVersion = 1; // board "B"
constexpr int dtpVersion = 5;
constexpr int blVersion = 2;
constexpr int mcuRevision = 17;
constexpr int powerType12V = 3;

struct Device
{
    Stopwatch clock; // the time base of live values and of the call log
    std::once_flag started;

    // Fixed once started.
    Scenario scenario;
    std::wstring flashFile;
    HANDLE callLog = INVALID_HANDLE_VALUE;
    HANDLE turn = nullptr; // one call at a time, across every process that uses this flash file

    // Shared with the alarm thread.
    std::mutex mutex;
    Working working; // as the working file holds it, while a call runs
    bool connected = false;
    AlarmCallback callback = nullptr;
    size_t voltageReads = 0;
    HANDLE alarmStop = nullptr;
    unsigned alarmRun = 0;
    int raisedLimitAlarms = 0;
    uint64_t nextLimitCheckMs = 0;
    uint64_t nextScriptedAlarmMs = 0;
    std::atomic<unsigned> calls = 0;

    ~Device()
    {
        if (callLog != INVALID_HANDLE_VALUE)
            CloseHandle(callLog);
        if (turn)
            CloseHandle(turn);
    }
};

// The device, started on its first call.
Device& device();
// Created when the library is loaded, gone when it is unloaded.
extern Device* device_;

void logLine(Device& d, uint64_t atMicroseconds, const std::string& text);

enum class Needs
{
    nothing,
    connection,
    memory, // the connection, and the working settings and clock
};

// Every operation goes through here: the device's turn, latency, injected failures, the
// connection rule, the working settings, the lock and the call log. The body fills `outputs` with
// what it wrote, for the log.
int perform(const char* name, Needs needs, const std::string& arguments,
            const std::function<int(Device&, std::string&)>& body);

void appendValue(std::string& text, int value);
std::string list(std::initializer_list<int> values);

// Where a read puts one setting.
struct Reading
{
    int* out;
    int Settings::*member;
};

// Nothing is written unless every output is there.
int getSettings(const char* name, std::initializer_list<Reading> readings);
int setSettings(const char* name, std::initializer_list<Assignment> values);
int getConstant(const char* name, int* value, int constant);

// The supply voltage and the temperature the device measures now.
int currentMillivolts(const Device& d, uint64_t ms);
int currentTemperatureTenths(const Device& d, uint64_t ms);
// The thread runs while someone listens to a connected device. Called with the mutex held.
void updateAlarmThread(Device& d);

} // namespace quorvex_sim
