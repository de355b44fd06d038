// The main window on screens of every size a vehicle has, and on monitors of other scales: it fits
// its work area, and every control can be scrolled into view; a change of DPI rescales it and
// moving back restores it exactly.
#include <cstdio>
#include <functional>

#include "support/Layout.h"
#include "tests/support/MainWindowFixture.h"

namespace
{
// Captions indexed by tab number 0 to 4. They are passed to LayoutFaults as the page's name and
// used as the label on failures, in the same order as the captions that
// StartUpBuildsTabsAndShowsOnlyTheFirstPage reads from the tab control.
const char* const kTabNames[] = {"System 1", "System 2", "I/O", "Module", "Event"};

// Screen seam that GetWorkArea reads from: it ignores the window passed in and returns whatever
// `work` holds at the moment of the call. Assigning `work` before Open, or before a settings
// message, therefore changes what the window fits itself to.
class FixedScreen : public IScreen
{
public:
    RECT GetWorkArea(HWND) override { return work; }
    // A 1920x1200 screen less a 40-pixel taskbar at 96 DPI (1200 - 40 = 1160). The tests that
    // expect no scroll bars rely on this default.
    RECT work = {0, 0, 1920, 1160};
};

class MainWindowLayoutTest : public MainWindowTest
{
protected:
    // Installs the fixed screen before any test opens the window, so the window's first layout
    // already reads this work area.
    MainWindowLayoutTest() { seams.UseScreen(screen); }

    HWND Page(int nTab) const { return TabPage(nTab).m_hWnd; }

    // As Windows does when the window reaches a monitor of another scale.
    void MoveToDpi(UINT dpi)
    {
        // WM_DPICHANGED carries the new DPI in both words of wParam, X and Y, and a pointer to a
        // suggested rectangle in lParam. Passing the present screen rectangle suggests no move and
        // no resize.
        RECT suggested = ScreenRect(dlg->m_hWnd);
        ::SendMessageW(dlg->m_hWnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                       reinterpret_cast<LPARAM>(&suggested));
    }

    // True if any bit of `style` is set in the main window's style, for example WS_VSCROLL while a
    // vertical scroll bar is shown.
    bool HasScrollBar(LONG style) const
    {
        return (::GetWindowLongW(dlg->m_hWnd, GWL_STYLE) & style) != 0;
    }

    // Gathers the main window, the tab control, the tab's page and caption, the work area as it is
    // now and the window's content area for LayoutFaults. The tests expect the returned list to be
    // empty.
    std::vector<std::string> Faults(int nTab) const
    {
        return LayoutFaults({dlg->m_hWnd, dlg->m_tabPages.m_hWnd, Page(nTab), kTabNames[nTab],
                             screen.work, ContentArea(dlg->m_hWnd)});
    }

    // Scrolls one direction with the scroll bar, as a technician would: its arrows, and where they
    // overshoot its two ends; true once the control's span satisfies `shown`.
    bool Reach(HWND control, bool vertical,
               const std::function<bool(int lo, int hi, int viewLo, int viewHi)>& shown)
    {
        // The messages go to the main window, which scrolls the whole client area, not to the
        // page.
        const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
        // Picks the extent on the axis being scrolled: top and bottom for vertical, left and right
        // for horizontal.
        const auto span = [&](RECT r) {
            return vertical ? std::pair{r.top, r.bottom} : std::pair{r.left, r.right};
        };
        // Measures again on each call, because every scroll message moves the control's screen
        // rectangle while the client rectangle stays where it is.
        const auto done = [&]
        {
            const auto [lo, hi] = span(ScreenRect(control));
            const auto [viewLo, viewHi] = span(ClientScreenRect(dlg->m_hWnd));
            return shown(lo, hi, viewLo, viewHi);
        };
        // Steps one line at a time, at most 200 times, toward the control. SB_LINEUP, which has
        // the same value as SB_LINELEFT, is sent while the control's near edge lies before the
        // view; otherwise SB_LINEDOWN is sent. For example, with lo = 700 and a view of 0..400, it
        // keeps sending SB_LINEDOWN.
        for (int step = 0; step < 200 && !done(); ++step)
        {
            const auto [lo, hi] = span(ScreenRect(control));
            const auto [viewLo, viewHi] = span(ClientScreenRect(dlg->m_hWnd));
            const RECT before = ScreenRect(control);
            ::SendMessageW(dlg->m_hWnd, message, lo < viewLo ? SB_LINEUP : SB_LINEDOWN, 0);
            const RECT after = ScreenRect(control);
            // A step that leaves the control where it was means the scroll bar is at that end or
            // is absent, so more steps would not help.
            if (::EqualRect(&before, &after))
                break;
        }
        // Where line steps stop short, jumping to the top, and then to the bottom only if the
        // control is still not shown, covers controls that sit at either end of the range.
        for (WPARAM end : {SB_TOP, SB_BOTTOM})
            if (!done())
                ::SendMessageW(dlg->m_hWnd, message, end, 0);
        return done();
    }

    // A control that fits the visible area can be shown whole; a larger one, each of its ends.
    bool ScrollIntoView(HWND control)
    {
        for (bool vertical : {true, false})
        {
            const RECT rect = ScreenRect(control);
            const RECT view = ClientScreenRect(dlg->m_hWnd);
            // Only sizes are compared. A control 300 pixels tall in a view 280 pixels tall does
            // not fit, so each of its two edges must be reachable instead of the whole control.
            const bool fits = vertical ? rect.bottom - rect.top <= view.bottom - view.top
                                       : rect.right - rect.left <= view.right - view.left;
            // A control that fits must end up wholly inside the view. For a larger one, the first
            // Reach needs its near edge within [viewLo, viewHi) and the second needs its far edge
            // within (viewLo, viewHi]; both must succeed. Failing on either axis returns false at
            // once.
            const bool reached = fits ? Reach(control, vertical,
                                              [](int lo, int hi, int viewLo, int viewHi)
                                              { return lo >= viewLo && hi <= viewHi; })
                                      : Reach(control, vertical,
                                              [](int lo, int, int viewLo, int viewHi)
                                              { return lo >= viewLo && lo < viewHi; }) &&
                                            Reach(control, vertical,
                                                  [](int, int hi, int viewLo, int viewHi)
                                                  { return hi <= viewHi && hi > viewLo; });
            if (!reached)
                return false;
        }
        return true;
    }

    void Close()
    {
        ::DestroyWindow(dlg->m_hWnd);
        dlg.reset();
        theApp.m_pMainWnd = nullptr;
    }

    // The screen that the constructor installs; tests assign its `work` directly.
    FixedScreen& screen = seams.Keep<FixedScreen>();
};

// One parameter set: the screen size in pixels and the DPI the window is moved to after it opens.
struct ScreenCase
{
    int width;
    int height;
    UINT dpi;
};

// Lets googletest print a case in failure output, for example "800x480 at 120 DPI".
void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height << " at " << c.dpi << " DPI";
}

class SmallScreenTest : public MainWindowLayoutTest,
                        public ::testing::WithParamInterface<ScreenCase>
{
};

// Each of the 5 sizes at each of the 3 scales, 15 cases in all.
std::vector<ScreenCase> VehicleScreens()
{
    std::vector<ScreenCase> cases;
    for (UINT dpi : {96u, 120u, 144u})
        for (const auto& [width, height] :
             {std::pair{800, 480}, {800, 600}, {1024, 600}, {1024, 768}, {1280, 800}})
            cases.push_back({width, height, dpi});
    return cases;
}
} // namespace

TEST_F(MainWindowLayoutTest, WhereTheWindowFitsItHasNoScrollBarsAndEverythingFits)
{
    Open();
    EXPECT_FALSE(HasScrollBar(WS_VSCROLL));
    EXPECT_FALSE(HasScrollBar(WS_HSCROLL));
    for (int nTab = 0; nTab < 5; ++nTab)
    {
        SelectTab(nTab);
        EXPECT_THAT(Faults(nTab), ::testing::IsEmpty()) << kTabNames[nTab];
    }
}

TEST_P(SmallScreenTest, TheTitleBarIsOnTheScreenAndEveryControlCanBeScrolledIntoView)
{
    const ScreenCase& c = GetParam();
    // A taskbar of 40 pixels at 96 DPI along the bottom.
    screen.work = {0, 0, c.width, c.height - ::MulDiv(40, int(c.dpi), 96)};
    Open();
    // The window opens at 96 DPI and then moves to the other scale, as it would if dragged to
    // another monitor; at 96 DPI no message is needed.
    if (c.dpi != 96)
        MoveToDpi(c.dpi);
    const RECT window = ScreenRect(dlg->m_hWnd);
    EXPECT_TRUE(Inside(window, screen.work))
        << Describe(window) << " in the work area " << Describe(screen.work);

    for (int nTab = 0; nTab < 5; ++nTab)
    {
        SelectTab(nTab);
        EXPECT_THAT(Faults(nTab), ::testing::IsEmpty()) << kTabNames[nTab];
        // Walks the direct children of the main window and of the page that is shown. The tab
        // control itself is skipped, because its page's controls are walked here.
        for (HWND parent : {dlg->m_hWnd, Page(nTab)})
            for (HWND control = ::GetWindow(parent, GW_CHILD); control;
                 control = ::GetWindow(control, GW_HWNDNEXT))
            {
                // A group box is a frame: what it holds must be reached, not the frame whole.
                if (::IsWindowVisible(control) && control != dlg->m_tabPages.m_hWnd &&
                    !IsGroupBox(control))
                {
                    EXPECT_TRUE(ScrollIntoView(control))
                        << kTabNames[nTab] << ": " << Describe(control) << " at "
                        << Describe(ScreenRect(control)) << " cannot be reached in "
                        << Describe(ClientScreenRect(dlg->m_hWnd));
                }
            }
    }
}

// Builds names such as "800x480at96"; googletest parameter names may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(VehicleScreens, SmallScreenTest, ::testing::ValuesIn(VehicleScreens()),
                         [](const auto& info)
                         {
                             const ScreenCase& c = info.param;
                             return std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    "at" + std::to_string(c.dpi);
                         });

TEST_F(MainWindowLayoutTest, AnotherMonitorsScaleRescalesEverythingAndMovingBackRestoresIt)
{
    Open();
    std::vector<std::pair<HWND, RECT>> before;
    // Each rectangle is stored in its parent's client coordinates, so a window that has moved on
    // screen can still compare equal afterwards.
    for (HWND parent : {dlg->m_hWnd, Page(0), Page(1), Page(2), Page(3), Page(4)})
        for (HWND control = ::GetWindow(parent, GW_CHILD); control;
             control = ::GetWindow(control, GW_HWNDNEXT))
        {
            RECT rect = ScreenRect(control);
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
            before.emplace_back(control, rect);
        }
    LOGFONTW font = {};
    ::GetObjectW(reinterpret_cast<HFONT>(
                     ::SendDlgItemMessageW(dlg->m_hWnd, IDC_BUTTON_SAVE, WM_GETFONT, 0, 0)),
                 sizeof font, &font);
    const int fontHeight = font.lfHeight;
    const RECT save = ScreenRect(::GetDlgItem(dlg->m_hWnd, IDC_BUTTON_SAVE));

    MoveToDpi(144);
    const RECT bigSave = ScreenRect(::GetDlgItem(dlg->m_hWnd, IDC_BUTTON_SAVE));
    // 144 / 96 = 1.5. A Save button 75 pixels wide must become 112 or 113 pixels wide after the
    // move; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(bigSave.right - bigSave.left, (save.right - save.left) * 3 / 2, 1);
    EXPECT_NEAR(bigSave.bottom - bigSave.top, (save.bottom - save.top) * 3 / 2, 1);
    ::GetObjectW(
        reinterpret_cast<HFONT>(::SendDlgItemMessageW(Page(2), IDC_EDIT_GPO1, WM_GETFONT, 0, 0)),
        sizeof font, &font);
    // The font is read from the field on the I/O page and must be scaled like the Save button's
    // font was measured. For example, a height of -12 becomes MulDiv(-12, 144, 96) = -18.
    EXPECT_EQ(font.lfHeight, ::MulDiv(fontHeight, 144, 96));
    RECT page = ScreenRect(Page(0));
    ::MapWindowPoints(nullptr, dlg->m_tabPages.m_hWnd, reinterpret_cast<POINT*>(&page), 2);
    // A page top of 41 at 96 DPI becomes MulDiv(41, 144, 96) = 62, since MulDiv rounds 61.5 away
    // from zero.
    EXPECT_EQ(page.top, ::MulDiv(41, 144, 96));
    for (int nTab = 0; nTab < 5; ++nTab)
    {
        SelectTab(nTab);
        EXPECT_THAT(Faults(nTab), ::testing::IsEmpty()) << "144 DPI, " << kTabNames[nTab];
    }

    // The fields keep the margins that let "SIMULATOR" show whole, which a new font resets.
    EXPECT_EQ(::SendDlgItemMessageW(Page(0), IDC_EDIT_BIOS_VERSION, EM_GETMARGINS, 0, 0),
              MAKELONG(1, 1));

    // Back at 96 DPI every control must sit at exactly its earlier rectangle, so scaling up and
    // back down may not drift by even a pixel.
    MoveToDpi(96);
    for (const auto& [control, rect] : before)
    {
        RECT now = ScreenRect(control);
        ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&now), 2);
        EXPECT_TRUE(::EqualRect(&now, &rect))
            << Describe(control) << " at " << Describe(now) << ", was " << Describe(rect);
    }
}

TEST_F(MainWindowLayoutTest, TheKeyboardsFocusScrollsItsControlIntoView)
{
    // An 800x440 work area is too short for the window, which the next line requires to show a
    // vertical scroll bar.
    screen.work = {0, 0, 800, 440};
    Open();
    ASSERT_TRUE(HasScrollBar(WS_VSCROLL));
    const HWND save = ::GetDlgItem(dlg->m_hWnd, IDC_BUTTON_SAVE);
    const HWND bios = ::GetDlgItem(Page(0), IDC_EDIT_BIOS_VERSION);
    // Focusing Save again after the BIOS field checks that the view follows the focus in each
    // direction it moved.
    for (HWND control : {save, bios, save})
    {
        ::SetFocus(control);
        EXPECT_TRUE(Inside(ScreenRect(control), ClientScreenRect(dlg->m_hWnd)))
            << Describe(control) << " at " << Describe(ScreenRect(control)) << ", the view "
            << Describe(ClientScreenRect(dlg->m_hWnd));
    }
}

TEST_F(MainWindowLayoutTest, AWorkAreaThatChangesIsFollowed)
{
    Open();
    ASSERT_FALSE(HasScrollBar(WS_VSCROLL));
    const RECT large = ScreenRect(dlg->m_hWnd);

    // A shrunken work area together with WM_SETTINGCHANGE and SPI_SETWORKAREA, as the system sends
    // it, must make the window shrink to fit and gain a vertical scroll bar.
    screen.work = {0, 0, 800, 440};
    ::SendMessageW(dlg->m_hWnd, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_TRUE(Inside(ScreenRect(dlg->m_hWnd), screen.work));
    EXPECT_TRUE(HasScrollBar(WS_VSCROLL));

    // The work area is restored before WM_DISPLAYCHANGE, which carries 32 bits per pixel in wParam
    // and 1920x1200 in lParam. The window must then grow back to exactly its size at start.
    screen.work = {0, 0, 1920, 1160};
    ::SendMessageW(dlg->m_hWnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1200));
    EXPECT_FALSE(HasScrollBar(WS_VSCROLL));
    EXPECT_FALSE(HasScrollBar(WS_HSCROLL));
    const RECT again = ScreenRect(dlg->m_hWnd);
    EXPECT_EQ(again.right - again.left, large.right - large.left);
    EXPECT_EQ(again.bottom - again.top, large.bottom - large.top);
}
