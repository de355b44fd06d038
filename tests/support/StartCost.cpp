// Does nothing, and is linked as the test programs are: the test command times its start to learn
// what a process start costs on this machine (see StartCost.h).
#include <windows.h>

int main()
{
    return GetSystemMetrics(SM_CXSCREEN) >= 0 ? 0 : 1;
}
