/*
 * Keeps on disk the values that groups held before a change of several groups, and puts them back
 * after that change was cut off. ChangeRecord::Write makes the folder with its access list, writes
 * a header, the program, the start time and one "group = v, v" line per group, and only then
 * deletes the record it replaces; Remove deletes it when the change ends. RecoverCutChanges lists
 * the records newest first, opens each without following links, parses it and checks every value
 * against the model's settings, then hands its groups to PutGroupBack, which reads, sends and
 * reads again. A record whose groups are all restored is deleted or, when this user may not delete
 * it, marked by a .done file that a later run tidies.
 */
#include "device/ChangeRecord.h"

#include "device/PcClock.h"
#include "device/WholeFile.h"

#include <sddl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace
{
// Parse demands this as the very first line, before any blank line or comment.
constexpr char kHeader[] = "# Quorvex change record, format 1";
// A record holds a few lines; anything larger is not one of ours.
constexpr DWORD kMaxRecordBytes = 16 * 1024;

// SYSTEM and administrators: everything. Users: list the folder and add records, but neither
// delete, replace nor rename one, nor make folders; each record belongs to its creator and is
// readable by every user, since any user's program may have to put back another's change.
constexpr wchar_t kFolderSddl[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200ab;;;BU)(A;OIIO;FR;;;BU)(A;OIIO;FA;;;CO)";

// Set only through SetChangeRecordFolder; empty means the folder comes from the environment.
std::wstring s_folder;

std::wstring Environment(LPCWSTR name)
{
    wchar_t value[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH);
    // GetEnvironmentVariableW returns the size it would need when the value does not fit, so a
    // value of MAX_PATH characters or more gives an empty string, just as a missing one does.
    return length > 0 && length < MAX_PATH ? value : L"";
}

std::string SystemError(DWORD error)
{
    return Utf8(SystemMessage(error));
}

// The folder, made with its access list when it is missing; what makes it unusable, or nothing.
std::string MakeFolder(const std::wstring& folder)
{
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    // An existing folder is used as it is, and its access list is not checked; only a file or a
    // reparse point is refused.
    if (attributes != INVALID_FILE_ATTRIBUTES)
    {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return "it is a file, not a folder";
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return "it is a link, which is not followed";
        return {};
    }
    // The parent, for example "C:\ProgramData\Quorvex Utility", is made with default security and
    // its result ignored; slash > 2 keeps a path such as "C:\X" from trying to make a drive root.
    const size_t slash = folder.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 2)
        ::CreateDirectoryW(folder.substr(0, slash).c_str(), nullptr);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kFolderSddl, SDDL_REVISION_1,
                                                                &descriptor, nullptr))
        return SystemError(::GetLastError());
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    // A folder that another process made in the meantime counts as made.
    const bool made =
        ::CreateDirectoryW(folder.c_str(), &security) || ::GetLastError() == ERROR_ALREADY_EXISTS;
    // Captured before LocalFree, which may change the last error.
    const DWORD error = ::GetLastError();
    ::LocalFree(descriptor);
    return made ? std::string() : SystemError(error);
}

// The record's file opened as itself: no link, reparse point or folder is followed or taken.
// With DELETE when the caller may remove it; nullptr and the reason otherwise.
HANDLE OpenRecord(const std::wstring& path, bool bDelete, std::string& problem)
{
    // Other processes may read or delete the file while it is open, but not write it;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so the attribute check below sees it.
    const HANDLE hFile = ::CreateFileW(
        path.c_str(), GENERIC_READ | (bDelete ? DELETE : 0), FILE_SHARE_READ | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        problem = "cannot be opened: " + SystemError(::GetLastError());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(hFile, &info))
        problem = "cannot be examined: " + SystemError(::GetLastError());
    else if (info.dwFileAttributes &
             (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        problem = "is not a plain file (a link, a folder or a device)";
    else if (info.nNumberOfLinks != 1)
        problem = "has other names (hard links)";
    else if (info.nFileSizeHigh != 0 || info.nFileSizeLow > kMaxRecordBytes)
        problem = "is too large to be a change record";
    if (!problem.empty())
    {
        ::CloseHandle(hFile);
        return nullptr;
    }
    return hFile;
}

const Group* GroupNamed(std::string_view name)
{
    const auto& settings = Settings();
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const Setting& setting) {
                                        // Only groups that hold at least one writable setting can
                                        // be named in a record.
                                        return setting.Writable() && name == setting.group->getName;
                                    });
    return found == settings.end() ? nullptr : found->group;
}

// The range a group's value may hold: a setting's codes, or 0..1 for a value that is none.
bool Known(const Group& group, size_t slot, int value)
{
    const auto& settings = Settings();
    // The slot is the value's index within its line: a slot that no setting covers takes only 0 or
    // 1, and a setting with Codes() of 3 takes 0, 1 or 2.
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const Setting& setting) {
                                        return setting.group == &group &&
                                               static_cast<size_t>(setting.slot) == slot;
                                    });
    return found == settings.end() ? value == 0 || value == 1
                                   : value >= 0 && value < found->Codes();
}

// The groups of a record's text; what makes it no record of ours, or nothing.
std::string Parse(const std::string& text, std::string& program, std::vector<GroupValues>& groups)
{
    size_t start = 0;
    bool bHeader = false;
    while (start < text.size())
    {
        // A last line without a newline ends at the end of the text.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (!bHeader)
        {
            if (line != kHeader)
                return "does not begin with \"" + std::string(kHeader) + "\"";
            bHeader = true;
            continue;
        }
        if (line.empty() || line.front() == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return "has a line that is not name = value";
        const std::string_view name = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        if (name == "program" || name == "started")
        {
            if (name == "program")
                program = Escaped(value);
            continue;
        }
        const Group* group = GroupNamed(name);
        if (!group)
            return "names \"" + Shown(name) + "\", which is no group of settings";
        GroupValues found{group, {}};
        for (std::string_view rest = value; !rest.empty();)
        {
            const size_t comma = rest.find(',');
            const std::string_view number = Trimmed(rest.substr(0, comma));
            int code = 0;
            const auto [at, error] =
                std::from_chars(number.data(), number.data() + number.size(), code);
            // The number must fill its whole piece, so "3x" or an empty piece between two commas
            // is refused.
            if (error != std::errc() || at != number.data() + number.size() ||
                !Known(*group, found.values.size(), code))
                return "holds a value of " + Shown(name) + " that the device does not take";
            found.values.push_back(code);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        // A line must give exactly as many values as the group holds; a group named twice in one
        // record is refused as well.
        if (found.values.size() != static_cast<size_t>(group->count))
            return "holds " + std::to_string(found.values.size()) + " values of " +
                   std::string(name) + " where it has " + std::to_string(group->count);
        if (std::any_of(groups.begin(), groups.end(),
                        [&](const GroupValues& other) { return other.group == group; }))
            return "names " + std::string(name) + " twice";
        groups.push_back(found);
    }
    // Empty text, or text with only a header, program and started lines, is not taken as a record.
    if (!bHeader || groups.empty())
        return "names no group";
    return {};
}

bool ReadText(HANDLE hFile, std::string& text)
{
    // The buffer holds the largest record that OpenRecord lets through, and is then cut to the
    // bytes read.
    text.assign(kMaxRecordBytes, '\0');
    DWORD got = 0;
    if (!::ReadFile(hFile, text.data(), kMaxRecordBytes, &got, nullptr))
        return false;
    text.resize(got);
    return true;
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Deleted as the file it is, never through a link; false when this user may not.
bool DeleteRecord(const std::wstring& path)
{
    std::string ignored;
    // The file is opened with DELETE through the same checks as a read, and the delete disposition
    // is set on that handle, so the file removed is the one that was checked.
    const HANDLE hFile = OpenRecord(path, true, ignored);
    if (!hFile)
        return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool gone = ::SetFileInformationByHandle(hFile, FileDispositionInfo, &disposition,
                                                   sizeof disposition) != 0;
    ::CloseHandle(hFile);
    return gone;
}

// The record is done with. Another user's record cannot be deleted by this user: a marker beside
// it says that it was put back, until its owner or an administrator removes both.
void Retire(const std::wstring& path)
{
    if (DeleteRecord(path))
        return;
    // Written only when this user cannot delete the record; RecoverCutChanges then skips the
    // record and calls Tidy on it.
    WriteWhole(path + L".done", "put back\r\n", Existing::Keep);
}

// Markers and records their owners may now remove, left by another user's recovery.
void Tidy(const std::wstring& path)
{
    // The marker goes once its record is gone, whether deleted now or already by its owner; while
    // the record remains, the marker stays.
    if (DeleteRecord(path) || !Exists(path))
        ::DeleteFileW((path + L".done").c_str());
}

PutBack PutGroupBack(const GroupValues& record)
{
    const Group& group = *record.group;
    PutBack result{
        &group, record.values, std::vector<int>(record.values.size()), PutBack::AsBefore, {}};
    // read returns 1 on success; a group that already holds its old values is reported AsBefore
    // and is not sent.
    if (group.read(result.found.data()) == 1 && result.found == record.values)
        return result;
    if (result.found.size() == record.values.size())
        result.left = result.found;
    std::vector<int> values = record.values;
    // A copy is sent because Send takes a pointer it may write through.
    const bool sent = !Send(group, values.data(), Purpose::PutBack).failed;
    result.outcome = PutBack::Restored;
    if (group.read(result.found.data()) != 1)
        result.found.clear();
    // A failed send, a failed second read (found left empty) or values still unlike the record
    // gives StillDifferent; for example before {1,0} and a device holding {2,0} gives left {2,0}
    // and, once {1,0} reads back, Restored.
    if (!sent || result.found != record.values)
        result.outcome = PutBack::StillDifferent;
    return result;
}
} // namespace

std::vector<PutBack> PutGroupsBack(const std::vector<GroupValues>& groups)
{
    std::vector<PutBack> results(groups.size());
    // One result per group, in the order given.
    std::transform(groups.begin(), groups.end(), results.begin(), PutGroupBack);
    return results;
}

// In order of precedence: SetChangeRecordFolder, then QUORVEX_CHANGE_RECORDS, then %ProgramData%,
// then C:\ProgramData.
std::wstring ChangeRecordFolder()
{
    if (!s_folder.empty())
        return s_folder;
    if (std::wstring own = Environment(L"QUORVEX_CHANGE_RECORDS"); !own.empty())
        return own;
    std::wstring data = Environment(L"ProgramData");
    if (data.empty())
        data = L"C:\\ProgramData";
    return data + L"\\Quorvex Utility\\Changes";
}

void SetChangeRecordFolder(const std::wstring& folder)
{
    s_folder = folder;
}

bool ChangeRecord::Write(const char* program, const std::vector<GroupValues>& before,
                         std::string& error)
{
    const std::wstring folder = ChangeRecordFolder();
    if (const std::string problem = MakeFolder(folder); !problem.empty())
    {
        error = "the folder " + Utf8(folder) + " cannot be used: " + problem;
        return false;
    }
    FILETIME now = {};
    ::GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc = {};
    ::FileTimeToSystemTime(&now, &utc);
    // A name of its own even within one tick of the clock: the record it replaces is still there.
    static unsigned s_nWritten = 0;
    wchar_t name[64];
    // The clock comes first as 16 hexadecimal digits of fixed width, so the names sort as the
    // records' times do, which the newest-first sort in RecoverCutChanges relies on; the process
    // id and the counter separate records made within the same tick.
    swprintf(name, 64, L"%08lx%08lx-%lu-%u", now.dwHighDateTime, now.dwLowDateTime,
             ::GetCurrentProcessId(), ++s_nWritten);
    const std::wstring path = folder + L"\\" + name + L".change";
    char started[40];
    // The start time in UTC, for readers; Parse skips it.
    snprintf(started, sizeof started, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.wYear, utc.wMonth,
             utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
    std::string text = std::string(kHeader) +
                       "\r\n# A change in progress: the next program that takes the device puts "
                       "these groups back.\r\nprogram = " +
                       program + "\r\nstarted = " + started + "\r\n";
    for (const GroupValues& group : before)
    {
        // Written as "name = 1, 2" in the group's value order, the form Parse reads back.
        text += std::string(group.group->getName) + " =";
        for (size_t i = 0; i < group.values.size(); ++i)
            text += (i ? ", " : " ") + std::to_string(group.values[i]);
        text += "\r\n";
    }
    if (const DWORD failure = WriteWhole(path, text, Existing::Keep))
    {
        error = "it cannot be recorded in " + Utf8(folder) + ": " + SystemError(failure);
        return false;
    }
    // Only now may the record it replaces go: a kill at any moment leaves one of them, or both,
    // and both hold what the device held before the change.
    Remove();
    // Set only after a successful write, so a failed Write keeps the earlier record and its path.
    m_path = path;
    return true;
}

void ChangeRecord::Remove()
{
    // Nothing to delete before a successful Write, or after an earlier Remove; the path is cleared
    // even when the delete fails.
    if (m_path.empty())
        return;
    ::DeleteFileW(m_path.c_str());
    m_path.clear();
}

bool AnyStillDifferent(const std::vector<PutBack>& groups)
{
    return std::any_of(groups.begin(), groups.end(),
                       [](const PutBack& group)
                       { return group.outcome == PutBack::StillDifferent; });
}

bool Recovery::Failed() const
{
    return AnyStillDifferent(groups);
}

std::vector<RecoveredSetting> Recovery::Settings() const
{
    std::vector<RecoveredSetting> settings;
    for (const PutBack& group : groups)
        for (const Setting* setting : SettingsOf(*group.group))
        {
            // The setting's slot indexes the group's vectors; an empty found or left vector gives
            // nullopt.
            const auto slot = static_cast<size_t>(setting->slot);
            settings.push_back(
                {setting, group.outcome, group.before[slot],
                 group.found.empty() ? std::nullopt : std::optional<int>(group.found[slot]),
                 group.left.empty() ? std::nullopt : std::optional<int>(group.left[slot])});
        }
    return settings;
}

Recovery RecoverCutChanges()
{
    Recovery recovery;
    const std::wstring folder = ChangeRecordFolder();
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found = {};
    const HANDLE hFind = ::FindFirstFileW((folder + L"\\*.change").c_str(), &found);
    // A missing folder means that no change was ever recorded, and the recovery is empty.
    if (hFind == INVALID_HANDLE_VALUE)
        return recovery;
    do
    {
        const std::wstring name = found.cFileName;
        // Keeps only names that actually end in .change, so .done markers are not taken as
        // records.
        if (name.size() > 7 && name.compare(name.size() - 7, 7, L".change") == 0)
            names.push_back(name);
    } while (::FindNextFileW(hFind, &found));
    ::FindClose(hFind);
    // The newest change first: each record holds what was there before its own change.
    std::sort(names.rbegin(), names.rend());
    for (const std::wstring& name : names)
    {
        const std::wstring path = folder + L"\\" + name;
        // A marker means the record was already put back by a user who could not delete it; it is
        // only tidied.
        if (Exists(path + L".done"))
        {
            Tidy(path);
            continue;
        }
        std::string problem;
        std::string text;
        std::string program;
        std::vector<GroupValues> groups;
        // A record that cannot be opened is reported as damaged rather than silently skipped.
        if (const HANDLE hFile = OpenRecord(path, false, problem))
        {
            if (!ReadText(hFile, text))
                problem = "cannot be read: " + SystemError(::GetLastError());
            ::CloseHandle(hFile);
        }
        if (problem.empty())
            problem = Parse(text, program, groups);
        if (!problem.empty())
        {
            recovery.damaged.push_back(Escaped(Utf8(path)) + " " + problem);
            continue;
        }
        // The program of the newest record that could be parsed.
        if (recovery.program.empty())
            recovery.program = program;
        const std::vector<PutBack> putBack = PutGroupsBack(groups);
        recovery.groups.insert(recovery.groups.end(), putBack.begin(), putBack.end());
        // A record with any group still different stays, so the next program that takes the device
        // tries it again.
        if (!AnyStillDifferent(putBack))
            Retire(path);
    }
    return recovery;
}
