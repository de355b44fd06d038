// What the benchmark reads of the Wine host: the Linux processes behind the Windows ones, their CPU
// counters and resident memory through Wine's Z: drive, and the host's own facts.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

std::vector<std::string> Words(const std::string& text);
// A file of a Linux process: Z:\proc\<pid>\<leaf>.
std::wstring ProcPath(int unixPid, const wchar_t* leaf);
// The Linux processes whose command line names the program.
std::set<int> UnixPidsRunning(const std::wstring& windowsExePath);
// Milliseconds on a CPU of one Linux thread, or of all the live threads of a process; -1 when
// unreadable.
double UnixThreadCpuMs(int unixPid, int thread);
double UnixCpuMs(int unixPid);

// Resident memory of a Linux process by kind of mapping: the program's and Windows' own modules
// (PE images, which Windows would map too), Wine's Linux-side libraries (which Windows does not
// have), and anonymous memory (heaps, stacks, Wine's own bookkeeping). Apart from that, what lies
// in regions that the process's Windows view shows committed: what Windows would count.
struct ResidentSplit
{
    double windowsVisible = 0;
    double images = 0;
    double unixLibraries = 0;
    double anonymous = 0;
    bool valid = false;
};
ResidentSplit ResidentByKind(int unixPid, HANDLE process);

long long FileSize(const std::wstring& path);
double FileTimeMs(const FILETIME& time);
std::string WineVersion();
std::string LoadAverage();
