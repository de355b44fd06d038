// Saves a bitmap of the main window on each page, and checks its layout there:
// pictures <folder> [<screen>] (the screen, e.g. 800x480, names the pictures of a small one).
#include "tests/e2e/Driving.h"

using namespace e2e;

namespace
{

// A 24-bit bottom-up BMP of the window as it is on the screen.
void SaveWindowBitmap(HWND window, const std::wstring& path)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const DWORD stride = (DWORD(width) * 3 + 3) & ~3u;
    info.bmiHeader.biSizeImage = stride * DWORD(height);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const BOOL copied =
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
    GdiFlush();

    BITMAPFILEHEADER header = {};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof(header) + sizeof(info.bmiHeader);
    header.bfSize = header.bfOffBits + info.bmiHeader.biSizeImage;
    FILE* file = copied && bits ? _wfopen(path.c_str(), L"wb") : nullptr;
    if (file)
    {
        std::fwrite(&header, sizeof(header), 1, file);
        std::fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, file);
        std::fwrite(bits, info.bmiHeader.biSizeImage, 1, file);
        std::fclose(file);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!file)
        Fail("the picture " + Narrow(path) + " could not be made");
}

// Without a window manager Wine leaves the caption drawn inactive, though the window is the
// foreground one; the pictures show it as it looks on a desktop.
void DrawActive(HWND window)
{
    SetForegroundWindow(window);
    Send(window, WM_NCACTIVATE, TRUE);
}

// The screen's DPI as a DPI-aware process sees it.
int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

int MakePictures(const std::wstring& folder, const std::wstring& screen)
{
    // Aware of the DPI, so that rectangles and the screen copy are in the screen's own pixels.
    SetProcessDPIAware();
    const int dpi = ScreenDpi();
    // "-800x480" for a small screen, "-144" for another DPI.
    const std::wstring suffix =
        (screen.empty() ? L"" : L"-" + screen) + (dpi == 96 ? L"" : L"-" + std::to_wstring(dpi));
    const std::wstring exe = ProgramPath();
    const std::wstring flash = NewDevice();
    CreateDirectoryW(folder.c_str(), nullptr);
    Program program(exe, flash, L"alarm=2000:0x0F");
    g_program = &program;
    MainWindow main = MainWindow::Find(program);
    DrawActive(main.window);

    const std::vector<int>* fields[kTabCount] = {&kSystem1Fields, &kSystem2Fields, &kIOFields,
                                                 &kModuleFields, nullptr};
    const wchar_t* files[kTabCount] = {L"system1", L"system2", L"io", L"module", L"event"};
    std::vector<std::string> faults;
    for (int tab = 0; tab < kTabCount; ++tab)
    {
        main.Select(Tab(tab));
        if (fields[tab])
        {
            WaitForFields(main.Page(Tab(tab)), kTabNames[tab], *fields[tab]);
        }
        else
        {
            const HWND list = Control(main.Page(kEvent), IDC_LIST_EVENT, "event log");
            WaitFor("eight lines in the event log", kFillTimeoutMs,
                    [&] { return Send(list, LB_GETCOUNT) >= 8; });
        }
        Sleep(500); // let the page paint what it has read
        const std::wstring path = folder + L"\\" + files[tab] + suffix + L".bmp";
        SaveWindowBitmap(main.window, path);
        Step("saved " + Narrow(path));
        const std::vector<std::string> found =
            LayoutFaults({main.window, main.tab, main.Page(Tab(tab)), kTabNames[tab],
                          WorkArea(main.window), ContentArea(main.window)});
        Step(std::string("layout of \"") + kTabNames[tab] + "\" at " + std::to_string(dpi) +
             " DPI: " +
             (found.empty() ? "everything fits, nothing overlaps"
                            : std::to_string(found.size()) + " faults"));
        faults.insert(faults.end(), found.begin(), found.end());
    }
    Close(main, program);
    g_program = nullptr;
    DeleteDevice(flash);
    for (const std::string& fault : faults)
        std::printf("layout fault: %s\n", fault.c_str());
    if (!faults.empty())
        Fail(std::to_string(faults.size()) + " layout faults at " + std::to_string(dpi) + " DPI");
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::printf("usage: pictures <folder> [<screen>]\n");
        return 2;
    }
    return Run([folder = std::wstring(argv[1]), screen = std::wstring(argc == 3 ? argv[2] : L"")]
               { return MakePictures(folder, screen); });
}
