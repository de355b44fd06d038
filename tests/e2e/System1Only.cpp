// Only that "System 1" fills, for a copy of the program found elsewhere, e.g. an installed one
// that meets the simulator in the system folder: system1_check <exe>.
#include "tests/e2e/Driving.h"

using namespace e2e;

namespace
{

int CheckSystem1Only(const std::wstring& exe)
{
    if (!FileExists(exe))
        Fail("the program was not found at " + Narrow(exe));
    const std::wstring flash = NewDevice();
    Step("starting " + Narrow(exe));
    RunUntilSystem1Fills(exe, flash);
    DeleteDevice(flash);
    Step("\"System 1\" check passed");
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        std::printf("usage: system1_check <exe>\n");
        return 2;
    }
    return Run([exe = std::wstring(argv[1])] { return CheckSystem1Only(exe); });
}
