/*
 * Reads a Wine host's Linux side through Wine's Z: drive, where Z:\proc is the Linux procfs: it
 * finds the Linux processes whose command line names a Windows program, sums their threads' CPU
 * time, and splits their resident memory by kind of mapping. It also reports the host's load
 * average and Wine's version. Words splits the text of the procfs files that ResidentByKind and
 * LoadAverage read.
 */
#include "bench/WineHost.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "support/Files.h"

// The leaf may hold more than one part, as callers pass "task\\" and append a thread number.
std::wstring ProcPath(int unixPid, const wchar_t* leaf)
{
    return L"Z:\\proc\\" + std::to_wstring(unixPid) + L"\\" + leaf;
}

// Splits only on space, newline and tab, and drops empty words: "0.52 0.48 0.40 1/123 456\n" gives
// five words, and an empty or all-blank text gives none.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n' && text[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Entries that are not positive numbers, such as "self", ".", "..", are skipped by _wtoi giving 0;
// a process with an empty cmdline is skipped too. When Z:\proc cannot be listed, the set is empty.
std::set<int> UnixPidsRunning(const std::wstring& windowsExePath)
{
    std::set<int> pids;
    std::wstring wanted = windowsExePath;
    CharLowerW(wanted.data());
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &entry);
    if (search == INVALID_HANDLE_VALUE)
        return pids;
    do
    {
        const int pid = _wtoi(entry.cFileName);
        if (pid <= 0)
            continue;
        std::string raw = FileBytes(ProcPath(pid, L"cmdline"));
        if (raw.empty())
            continue;
        // The arguments are separated by NULs, so they become spaces and the path can be found
        // anywhere in the joined command line.
        for (char& c : raw)
            if (c == '\0')
                c = ' ';
        // Each byte is widened to one wide character, and both sides are lower-cased, so the match
        // ignores case.
        std::wstring command(raw.begin(), raw.end());
        CharLowerW(command.data());
        if (command.find(wanted) != std::wstring::npos)
            pids.insert(pid);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return pids;
}

// atof reads only the first field of schedstat, the time on a CPU in nanoseconds: "1234567890 5000
// 12" gives 1234.56789 ms.
double UnixThreadCpuMs(int unixPid, int thread)
{
    const std::string stat =
        unixPid > 0
            ? FileBytes(ProcPath(unixPid, L"task\\") + std::to_wstring(thread) + L"\\schedstat")
            : std::string();
    if (stat.empty())
        return -1;
    return std::atof(stat.c_str()) / 1e6;
}

// A thread that ends between the listing and its read gives -1 and is skipped; the result is -1
// only when no thread could be read.
double UnixCpuMs(int unixPid)
{
    if (unixPid <= 0)
        return -1;
    const std::wstring tasks = ProcPath(unixPid, L"task\\");
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((tasks + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return -1;
    double totalMs = 0;
    bool any = false;
    do
    {
        const int thread = _wtoi(entry.cFileName);
        const double ms = thread > 0 ? UnixThreadCpuMs(unixPid, thread) : -1;
        if (ms < 0)
            continue;
        totalMs += ms;
        any = true;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return any ? totalMs : -1;
}

// A mapping's visibility is decided once, at its header, by whether the Windows view shows its
// start address committed. Each later Rss line adds to windowsVisible when visible, and
// independently to at most one kind. Other file-backed mappings add to no kind.
ResidentSplit ResidentByKind(int unixPid, HANDLE process)
{
    ResidentSplit split;
    const std::string smaps = unixPid > 0 ? FileBytes(ProcPath(unixPid, L"smaps")) : std::string();
    if (smaps.empty())
        return split;
    std::string path;
    bool visible = false;
    size_t lineStart = 0;
    while (lineStart < smaps.size())
    {
        size_t lineEnd = smaps.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = smaps.size();
        const std::string line = smaps.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const size_t dash = line.find('-');
        // Field lines such as "Rss:   128 kB" have no dash, or a space before it, so they fail
        // this test.
        if (dash != std::string::npos && dash < 17 && line.find(' ') > dash)
        {
            // A mapping header: "start-end perms offset dev inode [path]".
            const std::vector<std::string> fields = Words(line);
            // Base 16 parsing stops at the dash, leaving the mapping's start address.
            const unsigned long long start = std::strtoull(line.c_str(), nullptr, 16);
            MEMORY_BASIC_INFORMATION region = {};
            visible = VirtualQueryEx(process, reinterpret_cast<const void*>(start), &region,
                                     sizeof(region)) == sizeof(region) &&
                      region.State == MEM_COMMIT;
            path.clear();
            // Fields 0 to 4 are the address range, perms, offset, dev and inode. The rest are
            // joined again so that a path with spaces survives, with each run of blanks made one.
            for (size_t i = 5; i < fields.size(); ++i)
                path += (i > 5 ? " " : "") + fields[i];
            continue;
        }
        if (line.rfind("Rss:", 0) != 0)
            continue;
        // atof skips the blanks and stops at " kB": "Rss:   128 kB" gives 131072 bytes.
        const double bytes = std::atof(line.c_str() + 4) * 1024.0;
        if (visible)
            split.windowsVisible += bytes;
        std::string lower = path;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const auto endsWith = [&](const char* suffix)
        {
            const size_t n = std::strlen(suffix);
            return lower.size() >= n && lower.compare(lower.size() - n, n, suffix) == 0;
        };
        // The checks run in order: a path ending ".dll.so" fails the PE suffixes and counts as a
        // Unix library. A bracketed name such as "[heap]" counts as anonymous.
        if (endsWith(".exe") || endsWith(".dll") || endsWith(".drv") || endsWith(".sys") ||
            endsWith(".ocx"))
            split.images += bytes;
        else if (lower.find(".so") != std::string::npos || lower.find("/wine") != std::string::npos)
            split.unixLibraries += bytes;
        else if (path.empty() || path[0] == '[')
            split.anonymous += bytes;
    }
    // valid is set whenever smaps could be read, even if it held no Rss line.
    split.valid = true;
    return split;
}

long long FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    // -1 when the attributes cannot be read, so a caller can tell a missing file from an empty
    // one.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

double FileTimeMs(const FILETIME& time)
{
    // FILETIME counts 100-nanosecond units, so 25,000,000 units become 2500 ms.
    return double((ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000.0;
}

std::string WineVersion()
{
    using Version = const char* (*)();
    // On Windows itself ntdll exports no wine_get_version, GetProcAddress gives null and the text
    // is "not Wine".
    const auto version = reinterpret_cast<Version>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    return version ? std::string("Wine ") + version() : std::string("not Wine");
}

// The first three words of loadavg are the 1, 5 and 15 minute averages; an unreadable file or
// fewer than three words gives "n/a".
std::string LoadAverage()
{
    const std::string text = FileBytes(L"Z:\\proc\\loadavg");
    if (text.empty())
        return "n/a";
    const std::vector<std::string> words = Words(text);
    return words.size() >= 3 ? words[0] + " " + words[1] + " " + words[2] : "n/a";
}
