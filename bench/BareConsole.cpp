// What quorvexctl's start is compared with: a static console program that writes one line.
#include <windows.h>

int wmain()
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "bare\n", 5, &written, nullptr);
    return 0;
}
