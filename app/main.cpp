#include "device/Quorvex.h"
#include "platform/Afx.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    // Without the device library there is nothing to show: say so before any window opens.
    if (!LoadQuorvexLibrary())
        return 2;
    return AfxWinMain();
}
