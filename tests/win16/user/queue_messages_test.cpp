// The message queue: posted messages in order, the filters of GetMessage and
// PeekMessage, WM_QUIT, TranslateMessage, DispatchMessage, and a host window
// whose procedure runs a modal dialog from a posted message.
#include "win16/support/test_dialogs.h"
#include "win16/support/window_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace win16_window_test {
namespace {

using QueueTest = WindowTest;

// Numbers above WM_USER keep these apart from the system messages the tests also use, such as
// WM_CHAR and WM_QUIT. They ascend by one, so a filter whose first and last are the same number
// picks out exactly one of them.
constexpr UINT kFirst = WM_USER + 1;
constexpr UINT kSecond = WM_USER + 2;
constexpr UINT kThird = WM_USER + 3;

// Two messages go to the host and one to no window at all; the window plays no part in the order,
// so the task message posted last also comes out last.
TEST_F(QueueTest, PostedMessagesComeInTheOrderPosted)
{
    ASSERT_TRUE(PostMessage(Host(), kFirst, 1, 10));
    ASSERT_TRUE(PostMessage(Host(), kSecond, 2, 20));
    ASSERT_TRUE(PostMessage(0, kThird, 3, 30));
    struct Expected {
        HWND window;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Expected expected[] = {{Host(), kFirst, 1, 10}, {Host(), kSecond, 2, 20}, {0, kThird, 3, 30}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.message);
        MSG peeked{};
        // PM_NOREMOVE has to leave the message in place: the GetMessage that follows must return
        // the same one. Had the peek taken it, each GetMessage would be one message ahead.
        ASSERT_TRUE(PeekMessage(&peeked, 0, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(peeked.message, e.message);
        MSG msg{};
        ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
        EXPECT_EQ(msg.hwnd, e.window);
        EXPECT_EQ(msg.message, e.message);
        EXPECT_EQ(msg.wParam, e.wParam);
        EXPECT_EQ(msg.lParam, e.lParam);
    }
    MSG none{};
    // PeekMessage is used for the empty queue because it returns at once, where GetMessage would
    // wait for a message.
    EXPECT_FALSE(PeekMessage(&none, 0, 0, 0, PM_REMOVE));
}

// Every case posts the same three messages, to the host, to its child and to no window, and takes
// one message through its filter. A first and last of 0 mean no range.
TEST_F(QueueTest, FiltersTakeTheWindowWithItsChildrenAndTheRange)
{
    HWND child = MakeWindow("child", WS_CHILD, 0, 0, 10, 10, Host(), 1);
    HWND other = MakeWindow("other", WS_POPUP, 0, 0, 10, 10);
    struct Case {
        const char* name;
        HWND window;
        UINT first, last;
        std::optional<UINT> taken;  // none: nothing passes
    };
    // Window and range must both match. With the host and kSecond to kSecond, the older kFirst is
    // skipped as out of range and the child's kSecond passes, since a child counts for its parent.
    // With the host and kThird nothing passes, because that message belongs to no window.
    const Case cases[] = {
        {"no filter takes the oldest", 0, 0, 0, kFirst},
        {"the window's own", Host(), 0, 0, kFirst},
        {"a child's counts for its parent", Host(), kSecond, kSecond, kSecond},
        {"the child alone", child, 0, 0, kSecond},
        {"another window", other, 0, 0, std::nullopt},
        {"range", 0, kThird, kThird, kThird},
        {"a task message needs no window filter", Host(), kThird, kThird, std::nullopt},
        {"empty range", 0, WM_USER + 10, WM_USER + 20, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostMessage(Host(), kFirst, 0, 0);
        PostMessage(child, kSecond, 0, 0);
        PostMessage(0, kThird, 0, 0);
        MSG msg{};
        BOOL found = PeekMessage(&msg, c.window, c.first, c.last, PM_REMOVE);
        EXPECT_EQ(found != FALSE, c.taken.has_value());
        if (c.taken) {
            EXPECT_EQ(msg.message, *c.taken);
        }
        // Empty the queue for the next case.
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        }
    }
}

// The quit is requested before kFirst is posted, yet kFirst is read first: PostQuitMessage takes
// effect only when no posted message is left.
TEST_F(QueueTest, QuitEndsGetMessageOnceAfterThePostedMessagesAndIsRemoved)
{
    PostQuitMessage(3);
    PostMessage(Host(), kFirst, 0, 0);
    MSG msg{};
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, kFirst);
    // FALSE is the sign to leave a message loop, but the MSG is still filled in: wParam carries
    // the exit code 3 given to PostQuitMessage.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3);
    EXPECT_EQ(msg.hwnd, 0);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "the quit stayed in the queue";

    // A WM_QUIT that was posted like any message ends GetMessage too.
    PostMessage(0, WM_QUIT, 5, 0);
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 5);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
}

// Each key goes through TranslateMessage as a WM_KEYDOWN that was never queued, so whatever the
// queue holds afterwards was posted by the translation.
TEST_F(QueueTest, TranslateMessagePostsTheCharacterOfACharacterKey)
{
    struct Case {
        UINT key;
        std::optional<WPARAM> character;
    };
    // The letter key gives the lower-case 'a' because no Shift is held. Keys without a character,
    // such as the arrows and Delete, return FALSE and must post nothing.
    const Case cases[] = {
        {'A', 'a'},
        {'7', '7'},
        {VK_SPACE, ' '},
        {VK_BACK, '\b'},
        {VK_RETURN, '\r'},
        {VK_LEFT, std::nullopt},
        {VK_DELETE, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        MSG key{Host(), WM_KEYDOWN, static_cast<WPARAM>(c.key), 1, 0, {0, 0}};
        EXPECT_EQ(TranslateMessage(&key) != FALSE, c.character.has_value());
        MSG msg{};
        // Taking the WM_CHAR out leaves the queue empty for the next key; one left behind would be
        // mistaken for that key's character.
        BOOL posted = PeekMessage(&msg, 0, 0, 0, PM_REMOVE);
        ASSERT_EQ(posted != FALSE, c.character.has_value());
        if (c.character) {
            EXPECT_EQ(msg.hwnd, Host());
            EXPECT_EQ(msg.message, WM_CHAR);
            EXPECT_EQ(msg.wParam, *c.character);
        }
    }
    // A WM_CHAR is already a character. Translating it again would post a second one for the same
    // key press.
    MSG other{Host(), WM_CHAR, 'x', 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&other));
}

// The messages are built by hand and passed straight to DispatchMessage, so the queue is not
// involved; the log shows what reached the window procedure.
TEST_F(QueueTest, DispatchCallsTheWindowProcedureAndDropsMessagesToNoWindow)
{
    MSG toHost{Host(), kFirst, 4, 44, 0, {0, 0}};
    DispatchMessage(&toHost);
    ASSERT_EQ(Messages(Host(), kFirst).size(), 1u);
    EXPECT_EQ(Messages(Host(), kFirst)[0].wParam, 4);
    EXPECT_EQ(Messages(Host(), kFirst)[0].lParam, 44);

    HWND gone = MakeWindow("gone", WS_POPUP, 0, 0, 1, 1);
    DestroyWindow(gone);
    // Making and destroying the window logs messages of its own. Clearing them lets the last check
    // cover just the four calls below.
    Log().clear();
    MSG wake{0, WM_NULL, 0, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessage(&wake), 0);
    MSG toGone{gone, kFirst, 0, 0, 0, {0, 0}};
    EXPECT_EQ(DispatchMessage(&toGone), 0);
    EXPECT_EQ(SendMessage(gone, kFirst, 0, 0), 0);
    // Dispatching or sending to a destroyed window answers 0, while posting reports failure.
    EXPECT_FALSE(PostMessage(gone, kFirst, 0, 0));
    EXPECT_TRUE(Log().empty());
}

// The host's own message loop dispatches a posted message whose handling
// runs a modal dialog; the dialog's loop keeps the host's messages flowing,
// and the host is disabled only while the dialog runs.
TEST_F(QueueTest, PostedMessageToTheHostRunsANestedModalDialog)
{
    constexpr UINT kOpenDialog = WM_USER + 20;
    constexpr UINT kDuringDialog = WM_USER + 21;
    std::optional<int> result;
    std::vector<std::string> events;
    // This runs inside the host's window procedure and is entered a second time while the first
    // call is still in RunDialog: kDuringDialog is dispatched by the dialog's own loop.
    OnMessage() = [&](const Received& received) {
        if (received.window != Host())
            return;
        if (received.message == kOpenDialog) {
            events.push_back("open");
            // RunDialog returns only after EndDialog, whose 42 becomes the result, so "closed" is
            // recorded after everything the nested loop dispatched.
            result = RunDialog(kReportDialog, Host(), [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
                if (message == WM_COMMAND && wParam == IDOK) {
                    EndDialog(dialog, 42);
                    return TRUE;
                }
                return FALSE;
            });
            events.push_back("closed");
            // Ends the outer loop below, once the dialog is gone.
            PostQuitMessage(0);
        } else if (received.message == kDuringDialog) {
            events.push_back(IsWindowEnabled(Host()) ? "during, host enabled" : "during, host disabled");
        }
    };
    // The handler must be queued before the loop starts, since the dialog opens from within
    // DispatchMessage and the test gets no other chance to act on it.
    win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
        EXPECT_FALSE(IsWindowEnabled(Host()));
        // Posted ahead of the Enter key, so the nested loop delivers it while the dialog is still
        // open. In the other order the dialog would be told to close first.
        PostMessage(Host(), kDuringDialog, 0, 0);
        // Wait for the host's message as a user would: the dialog's loop runs
        // once the handler has returned; Enter then comes from the queue.
        PostMessage(dialog.Item(IDOK), WM_KEYDOWN, VK_RETURN, 1);
    });

    PostMessage(Host(), kOpenDialog, 0, 0);
    MSG msg{};
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(result, 42);
    // The middle entry shows both that the host's message arrived during the dialog and that the
    // host was disabled at that moment.
    EXPECT_EQ(events, (std::vector<std::string>{"open", "during, host disabled", "closed"}));
    EXPECT_TRUE(IsWindowEnabled(Host()));
    ASSERT_EQ(win16::ShownDialogs().size(), 1u);
    EXPECT_EQ(win16::ShownDialogs()[0].owner, Host());
    EXPECT_EQ(win16::ShownDialogs()[0].caption, "Test Report");
}

}  // namespace
}  // namespace win16_window_test
