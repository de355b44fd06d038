/*
 * Writes the bytes to a temporary file named after the path and the process id, flushes it to
 * disk, then moves it onto the path. With Keep the move fails if a file is already there. On any
 * failure the temporary is deleted and the system's error code is returned.
 */
#include "device/WholeFile.h"

DWORD WriteWhole(const std::wstring& path, std::string_view bytes, Existing existing)
{
    const std::wstring temporary = path + L"." + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    const HANDLE hFile = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                       existing == Existing::Replace ? CREATE_ALWAYS : CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    DWORD written = 0;
    bool ok =
        ::WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && ::FlushFileBuffers(hFile);
    // Taken before CloseHandle, which could change the last error.
    DWORD error = ::GetLastError();
    ::CloseHandle(hFile);
    const DWORD flags =
        MOVEFILE_WRITE_THROUGH | (existing == Existing::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (ok && !::MoveFileExW(temporary.c_str(), path.c_str(), flags))
    {
        ok = false;
        error = ::GetLastError();
    }
    if (ok)
        return 0;
    ::DeleteFileW(temporary.c_str());
    // A short write may set no error, so ERROR_WRITE_FAULT keeps the result non-zero.
    return error ? error : ERROR_WRITE_FAULT;
}
