// Loads Quorvex.dll exactly as the program does, from wherever this probe is copied, and prints
// the message box it would show instead of showing it. Exit code 0 when loaded, 2 otherwise.
// --search-flags or --full-paths chooses how the library is looked for, as Windows with and
// without update KB2533623 would.
#include <cstdio>
#include <string>

#include "device/Quorvex.h"
#include "platform/Afx.h"
#include "platform/Services.h"

namespace
{
class PrintedBoxes : public IMessageBoxService
{
public:
    int Show(HWND, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) override
    {
        wprintf(L"box caption=%ls type=0x%x text=%ls\n", lpszCaption, nType, lpszText);
        return IDOK;
    }
};
} // namespace

int main(int argc, char** argv)
{
    const std::string search = argc > 1 ? argv[1] : "";
    if (search == "--search-flags")
        SetLibrarySearch(LibrarySearch::Flags);
    else if (search == "--full-paths")
        SetLibrarySearch(LibrarySearch::FullPaths);
    PrintedBoxes boxes;
    AfxSetMessageBoxService(&boxes);
    if (const std::wstring problem = LoadQuorvexLibrary(); !problem.empty())
    {
        // As the program shows it.
        AfxShowMessageBox(nullptr, problem.c_str(), AfxGetAppName(), MB_OK | MB_ICONERROR);
        return 2;
    }
    wprintf(L"loaded\n");
    return 0;
}
