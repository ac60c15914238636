// The window table: positions and the screen, the Z order that EnumWindows
// reports, enabled state, focus, window words and texts of any length.
#include "win16/support/window_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace win16_window_test {
namespace {

using WindowManagerTest = WindowTest;

// Position and size are given as x, y, width and height, but GetWindowRect answers edges, so right
// is x plus width and bottom is y plus height.
TEST_F(WindowManagerTest, SetWindowPosMovesAndSizesAsAskedAlsoToNegativePositions)
{
    struct Case {
        const char* name;
        int x, y, cx, cy;
        UINT flags;
        RECT expected;  // from a window at 10, 20 of 100 x 50
    };
    // In the first case 30 + 200 gives 230 and 40 + 100 gives 140. With SWP_NOSIZE the old 100 x
    // 50 stays, so -180 leads to a right edge of -80. With SWP_NOMOVE the 500, 500 is ignored and
    // the corner stays at 10, 20.
    const Case cases[] = {
        {"move and size", 30, 40, 200, 100, 0, {30, 40, 230, 140}},
        {"negative position", -180, -110, 0, 0, SWP_NOSIZE, {-180, -110, -80, -60}},
        {"size only", 500, 500, 60, 70, SWP_NOMOVE, {10, 20, 70, 90}},
        {"neither", -1, -1, 1, 1, SWP_NOMOVE | SWP_NOSIZE, {10, 20, 110, 70}},
        {"no activation is no change", 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that every expected rectangle starts from the same
        // position and size.
        HWND window = MakeWindow("w", WS_POPUP, 10, 20, 100, 50);
        ASSERT_TRUE(SetWindowPos(window, HWND_TOP, c.x, c.y, c.cx, c.cy, c.flags));
        RECT rect{};
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
        DestroyWindow(window);
    }
    EXPECT_FALSE(SetWindowPos(0x7777, HWND_TOP, 0, 0, 0, 0, 0));
}

// A child's position counts from its parent's corner: -50 + 8 gives -42 and 30 + 16 gives 46;
// adding the size of 40 x 20 gives -2 and 66.
TEST_F(WindowManagerTest, ChildRectangleIsOnTheScreenThroughItsParent)
{
    HWND parent = MakeWindow("parent", WS_POPUP, -50, 30, 300, 200);
    HWND child = MakeWindow("child", WS_CHILD, 8, 16, 40, 20, parent, 77);
    RECT rect{};
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, -42);
    EXPECT_EQ(rect.top, 46);
    EXPECT_EQ(rect.right, -2);
    EXPECT_EQ(rect.bottom, 66);
}

TEST_F(WindowManagerTest, ScreenSizeIsVgaUnlessSet)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    win16::test::SetScreenSize(1024, 768);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // The screen size is state that outlives a single call, and Reset puts it back to 640 x 480.
    win16::test::Reset();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}

// A new top-level window goes on top of the earlier ones, so the list runs from the newest to the
// host. Children never appear in it.
TEST_F(WindowManagerTest, EnumWindowsGivesTopLevelWindowsTopFirst)
{
    HWND first = MakeWindow("first", WS_POPUP, 0, 0, 10, 10);
    HWND second = MakeWindow("second", WS_POPUP, 0, 0, 10, 10);
    MakeWindow("child", WS_CHILD, 0, 0, 10, 10, second, 1);
    EXPECT_EQ(TopLevelWindows(), (std::vector<HWND>{second, first, Host()}));

    struct Case {
        const char* name;
        HWND window;
        HWND insertAfter;
        UINT flags;
        std::vector<HWND> expected;
    };
    // The cases build on one another: each starts from the order the one before left, so they
    // can't be rearranged. From second, first, host, sending second to the bottom gives first,
    // host, second; raising the host then gives host, first, second. The last case keeps its order
    // although HWND_TOP is passed.
    const Case cases[] = {
        {"to the bottom", second, HWND_BOTTOM, SWP_NOMOVE | SWP_NOSIZE, {first, Host(), second}},
        {"to the top", Host(), HWND_TOP, SWP_NOMOVE | SWP_NOSIZE, {Host(), first, second}},
        {"below a window", second, Host(), SWP_NOMOVE | SWP_NOSIZE, {Host(), second, first}},
        {"SWP_NOZORDER keeps it", first, HWND_TOP, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, {Host(), second, first}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowPos(c.window, c.insertAfter, 0, 0, 0, 0, c.flags);
        EXPECT_EQ(TopLevelWindows(), c.expected);
    }
}

TEST_F(WindowManagerTest, EnumWindowsStopsWhenTheCallbackSaysSo)
{
    MakeWindow("other", WS_POPUP, 0, 0, 10, 10);
    // EnumWindows takes a plain function pointer, so the lambda can't capture and has to count in
    // a static. A static keeps its value if the test is repeated, hence the separate reset.
    static int calls;
    calls = 0;
    BOOL completed = EnumWindows(
        [](HWND, LPARAM) -> BOOL {
            ++calls;
            return FALSE;
        },
        0);
    EXPECT_FALSE(completed);
    // The host and "other" are both there to be listed, so a single call proves that FALSE stopped
    // the enumeration.
    EXPECT_EQ(calls, 1);
}

TEST_F(WindowManagerTest, DestroyedWindowIsGoneWithItsChildrenAndOwnedWindows)
{
    HWND owner = MakeWindow("owner", WS_POPUP, 0, 0, 10, 10);
    HWND child = MakeWindow("child", WS_CHILD, 0, 0, 10, 10, owner, 5);
    // The same argument means a parent for WS_CHILD and an owner for WS_POPUP; both kinds must go
    // when that window is destroyed.
    HWND owned = MakeWindow("owned", WS_POPUP, 0, 0, 10, 10, owner);
    // The focus sits in the child, so destroying the owner must also clear it rather than leave a
    // dead handle.
    SetFocus(child);
    ASSERT_TRUE(DestroyWindow(owner));
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(Messages(owner, WM_DESTROY).size(), 1u);
    EXPECT_EQ(Messages(child, WM_DESTROY).size(), 1u);
    EXPECT_FALSE(DestroyWindow(owner));
    EXPECT_EQ(TopLevelWindows(), std::vector<HWND>{Host()});
}

TEST_F(WindowManagerTest, WindowWordsParentAndTask)
{
    HWND child = MakeWindow("child", WS_CHILD, 0, 0, 10, 10, Host(), 1234);
    HWND popup = MakeWindow("popup", WS_POPUP, 0, 0, 10, 10, Host());
    // For a child window the menu argument of creation holds its identifier, which GWW_ID reads
    // back.
    EXPECT_EQ(GetWindowWord(child, GWW_ID), 1234);
    EXPECT_EQ(GetWindowWord(child, GWW_HWNDPARENT), Host());
    EXPECT_EQ(GetParent(child), Host());
    EXPECT_EQ(GetParent(popup), Host());  // the owner of a top-level window
    EXPECT_EQ(GetWindowWord(Host(), GWW_HINSTANCE), 0);
    EXPECT_EQ(GetWindowTask(Host()), GetCurrentTask());
    // A handle that names no window answers 0 in these queries.
    EXPECT_EQ(GetWindowTask(0x7777), 0);
    EXPECT_EQ(GetWindowWord(0x7777, GWW_HINSTANCE), 0);
    // A child without a valid parent, or an unknown class, is not made.
    EXPECT_EQ(MakeWindow("orphan", WS_CHILD, 0, 0, 1, 1, 0x7777, 1), 0);
    EXPECT_EQ(CreateWindow("NoSuchClass", "x", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
}

// Handles are 16 bits: once every one is taken, CreateWindow fails instead of
// searching for ever, and a handle that goes can be issued again.
TEST_F(WindowManagerTest, CreateWindowFailsOnceEveryHandleIsTakenAndWorksAgainWhenOneGoes)
{
    // Children of the host, so that tearing them down stays quick.
    std::vector<HWND> made;
    // The bound is 65536 rounds, more than there are nonzero 16-bit handles, so the loop ends even
    // if creation never fails; the upper limit checked below would then catch it.
    for (unsigned i = 0; i <= 0xFFFF; ++i) {
        const HWND window = MakeWindow("many", WS_CHILD, 0, 0, 1, 1, Host(), 1);
        if (window == 0)
            break;
        made.push_back(window);
    }
    // There are 65535 nonzero handles and the host has one, so at most 65534 can be made here. The
    // lower limit allows for some being unavailable.
    ASSERT_GT(made.size(), 0xF000u);
    EXPECT_LT(made.size(), 0xFFFFu) << "the host window holds one handle too";
    EXPECT_EQ(MakeWindow("one more", WS_CHILD, 0, 0, 1, 1, Host(), 1), 0);
    const HWND freed = made[made.size() / 2];
    ASSERT_TRUE(DestroyWindow(freed));
    // With every other handle in use, the freed one is the only one that can be issued, so the new
    // window must get exactly that value.
    EXPECT_EQ(MakeWindow("again", WS_CHILD, 0, 0, 1, 1, Host(), 1), freed);
}

TEST_F(WindowManagerTest, EnableWindowAnswersThePreviousDisabledStateAndAnnouncesChanges)
{
    struct Step {
        BOOL enable;
        BOOL wasDisabled;
        bool announced;
    };
    // The steps share one window and each starts from the state the last one left. Enabling an
    // enabled window answers FALSE and sends nothing; disabling it also answers FALSE, for the
    // state before the call, but sends WM_ENABLE. Repeating the disable answers TRUE without a
    // message.
    const Step steps[] = {
        {TRUE, FALSE, false},
        {FALSE, FALSE, true},
        {FALSE, TRUE, false},
        {TRUE, TRUE, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("enable ") + (step.enable ? "TRUE" : "FALSE"));
        Log().clear();
        EXPECT_EQ(EnableWindow(Host(), step.enable), step.wasDisabled);
        EXPECT_EQ(IsWindowEnabled(Host()), step.enable);
        std::vector<Received> enables = Messages(Host(), WM_ENABLE);
        ASSERT_EQ(enables.size(), step.announced ? 1u : 0u);
        if (step.announced) {
            EXPECT_EQ(enables[0].wParam, step.enable);
        }
    }
}

TEST_F(WindowManagerTest, FocusMovesWithKillAndSetFocusMessages)
{
    HWND a = MakeWindow("a", WS_CHILD, 0, 0, 10, 10, Host(), 1);
    HWND b = MakeWindow("b", WS_CHILD, 0, 0, 10, 10, Host(), 2);
    SetFocus(a);
    // Drops the messages from giving the focus to the first window, so the counts below belong to
    // the move alone.
    Log().clear();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    ASSERT_EQ(Messages(a, WM_KILLFOCUS).size(), 1u);
    // Each focus message names the other side in wParam: the loser learns who gets the focus, the
    // winner who had it.
    EXPECT_EQ(Messages(a, WM_KILLFOCUS)[0].wParam, b);
    ASSERT_EQ(Messages(b, WM_SETFOCUS).size(), 1u);
    EXPECT_EQ(Messages(b, WM_SETFOCUS)[0].wParam, a);

    // Disabling the window that holds the focus (or its parent) takes it.
    EnableWindow(Host(), FALSE);
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(Messages(b, WM_KILLFOCUS).size(), 1u);
}

TEST_F(WindowManagerTest, TextsOfAnyLengthThroughTheTextMessages)
{
    HWND window = MakeWindow("title", WS_POPUP, 0, 0, 10, 10);
    // The length is beyond 65535; kept in 16 bits, 100000 would come back as 34464. The odd
    // character at 70000 lies past that limit too, so a copy that wrapped round would not compare
    // equal.
    std::string text(100000, 'k');
    text[70000] = 'x';
    SetWindowText(window, text.c_str());
    EXPECT_EQ(GetWindowTextLength(window), 100000);
    EXPECT_EQ(SendMessage(window, WM_GETTEXTLENGTH, 0, 0), 100000);
    std::vector<char> buffer(text.size() + 1);
    EXPECT_EQ(GetWindowText(window, buffer.data(), static_cast<int>(buffer.size())), 100000);
    EXPECT_EQ(std::string(buffer.data()), text);
    // Checked before the next SetWindowText, which would add another WM_SETTEXT to the log.
    EXPECT_EQ(Messages(window, WM_SETTEXT).size(), 1u);
    // A null text leaves the window with an empty one.
    SetWindowText(window, nullptr);
    EXPECT_EQ(GetWindowTextLength(window), 0);
}

// The buffer trio: large, exactly fitting, one too small; the sentinel shows
// where the terminator went.
TEST_F(WindowManagerTest, GetWindowTextCutsToTheBufferWithATerminator)
{
    HWND window = MakeWindow("Hello", WS_POPUP, 0, 0, 10, 10);
    struct Case {
        int size;
        int copied;
        const char* text;
    };
    // The size includes the terminator: 6 just holds "Hello", 5 leaves room for four characters,
    // and 1 holds only the terminator, so 0 characters are copied.
    const Case cases[] = {{16, 5, "Hello"}, {6, 5, "Hello"}, {5, 4, "Hell"}, {1, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[20];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(GetWindowText(window, buffer, c.size), c.copied);
        EXPECT_STREQ(buffer, c.text);
        // The first byte past the given size must still be the sentinel. The largest size is 16,
        // so this index stays inside the 20 bytes.
        EXPECT_EQ(buffer[c.size], '#');
    }
    // With a size of 0 there is no room even for a terminator, so nothing may be written.
    char untouched = '#';
    EXPECT_EQ(GetWindowText(window, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
}

}  // namespace
}  // namespace win16_window_test
