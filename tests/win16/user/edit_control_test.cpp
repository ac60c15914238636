// The edit control: word wrap on the 4 x 8 grid and the line counts it
// gives, EN_CHANGE on every change, the selection that EM_SETSEL sets before
// a dialog runs, read-only boxes, line breaks and texts of any length.
#include "win16/support/test_dialogs.h"
#include "win16/support/window_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace win16_window_test {
namespace {

using EditControlTest = WindowTest;

constexpr WORD kEditId = 50;
// Without a border or scroll bar the text has the full width: 48 dialog units are 96 pixels, or 12
// cells of 8 pixels.
constexpr DWORD kWrappingBox = WS_CHILD | WS_VISIBLE | ES_MULTILINE;
// The frame costs three cells of width. The key box is 624 pixels wide and holds 75 characters
// instead of 78; the report box is 512 pixels wide and holds 61 instead of 64.
constexpr DWORD kFramed = WS_BORDER | WS_VSCROLL;

std::string Repeat(char c, std::size_t count)
{
    return std::string(count, c);
}

std::string NumberedLines(int count)
{
    // A break goes before each line except the first, so there is none at the end. A final break
    // would open one more empty line, and the edit control would count `count` + 1 lines.
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    return text;
}

TEST_F(EditControlTest, LineCountFollowsTheWrapWidthOfTheCellGrid)
{
    // `lines` follows from cutting the text at the width. 26 letters at 12 to a line make 12, 12
    // and 2, so three lines; 151 in the key box make 75, 75 and 1. Blanks that follow a full line
    // hang over its end and open no new line, but a letter behind them does. Without ES_MULTILINE
    // the count is 1 even if the text has a break.
    struct Case {
        const char* name;
        DWORD style;
        int widthDlu, heightDlu;
        std::string text;
        int lines;
    };
    // 48 dialog units hold 12 characters; with border and scroll bar 312
    // hold 75 (the key box) and 256 hold 61 (the report box).
    const Case cases[] = {
        {"empty", kWrappingBox, 48, 16, "", 1},
        {"exactly the width", kWrappingBox, 48, 16, "abcdefghijkl", 1},
        {"one more", kWrappingBox, 48, 16, "abcdefghijklm", 2},
        {"long word broken at the width", kWrappingBox, 48, 16, Repeat('z', 26), 3},
        {"wrap at the last blank that fits", kWrappingBox, 48, 16, "hello world again", 2},
        {"a blank right at the width", kWrappingBox, 48, 16, "abcdefghijkl mno", 2},
        {"a trailing blank hangs", kWrappingBox, 48, 16, "abcdefghijkl ", 1},
        {"trailing blanks hang", kWrappingBox, 48, 16, "abcdefghijkl" + Repeat(' ', 14), 1},
        {"blanks at a wrap hang", kWrappingBox, 48, 16, "abcdefghijkl" + Repeat(' ', 13) + "x", 2},
        {"many short words", kWrappingBox, 48, 16, "a b c d e f g h", 2},
        {"hard breaks", kWrappingBox, 48, 16, "a\r\nb\r\nc", 3},
        {"a final break opens a line", kWrappingBox, 48, 16, "abc\r\n", 2},
        {"a lone line feed is no break", kWrappingBox, 48, 16, "a\nb", 1},
        {"key box: 75 fit", kWrappingBox | kFramed, 312, 96, Repeat('k', 75), 1},
        {"key box: 76 wrap", kWrappingBox | kFramed, 312, 96, Repeat('k', 76), 2},
        {"key box: blanks behind 75 hang", kWrappingBox | kFramed, 312, 96, Repeat('k', 75) + "  ", 1},
        {"key box: 150 on two lines", kWrappingBox | kFramed, 312, 96, Repeat('k', 150), 2},
        {"key box: 151 on three", kWrappingBox | kFramed, 312, 96, Repeat('k', 151), 3},
        {"report box: 61 fit", kWrappingBox | kFramed, 256, 72, Repeat('r', 61), 1},
        {"report box: 62 wrap", kWrappingBox | kFramed, 256, 72, Repeat('r', 62), 2},
        {"border alone", kWrappingBox | WS_BORDER, 52, 16, Repeat('b', 12), 1},
        {"border alone, one more", kWrappingBox | WS_BORDER, 52, 16, Repeat('b', 13), 2},
        {"no wrap with ES_AUTOHSCROLL", kWrappingBox | ES_AUTOHSCROLL, 48, 16, Repeat('h', 200), 1},
        {"ES_AUTOHSCROLL keeps hard breaks", kWrappingBox | ES_AUTOHSCROLL, 48, 16, Repeat('h', 20) + "\r\nx", 2},
        {"single line", WS_CHILD | WS_VISIBLE, 48, 16, "abcdefghijklmnop\r\nq", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The factor 2 turns dialog units into pixels. The text is handed over at creation here,
        // and once more through SetWindowText below, so both ways must lay it out alike.
        HWND edit = CreateWindow("edit", c.text.c_str(), c.style, 0, 0, 2 * c.widthDlu, 2 * c.heightDlu, Host(),
                                 kEditId, 0, nullptr);
        ASSERT_NE(edit, 0);
        EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), c.lines);
        // Set again through WM_SETTEXT: the same count.
        SetWindowText(edit, c.text.c_str());
        EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), c.lines);
        // Every row uses the same id on the same host, so the window goes before the next one is
        // made.
        DestroyWindow(edit);
    }
}

std::vector<UINT> EditNotifications(HWND parent, HWND edit)
{
    // The codes come from the messages that the parent has received, in order of arrival. A
    // message counts if wParam is the edit's id and the low word of lParam its handle; the high
    // word is the notification code.
    std::vector<UINT> codes;
    for (const Received& received : WindowTest::Messages(parent, WM_COMMAND)) {
        if (received.wParam == kEditId && LOWORD(received.lParam) == edit)
            codes.push_back(HIWORD(received.lParam));
    }
    return codes;
}

TEST_F(EditControlTest, SetWindowTextSendsEnChangeWithTheWindows31Layout)
{
    HWND edit = CreateWindow("edit", "", kWrappingBox, 0, 0, 100, 40, Host(), kEditId, 0, nullptr);
    // Clearing after the creation leaves just the messages caused by the calls below.
    Log().clear();
    SetWindowText(edit, "new text");
    EXPECT_EQ(EditNotifications(Host(), edit), std::vector<UINT>{EN_CHANGE});
    SetFocus(edit);
    SetFocus(0);
    // The helper reads the whole log since it was cleared, so the earlier EN_CHANGE is still at
    // the front. Taking the focus and losing it add one code each.
    EXPECT_EQ(EditNotifications(Host(), edit), (std::vector<UINT>{EN_CHANGE, EN_SETFOCUS, EN_KILLFOCUS}));
}

// Every change that a user makes reaches the parent as EN_CHANGE; what
// changes nothing does not.
TEST_F(EditControlTest, TypingBackspaceDeleteAndClearEachSendEnChange)
{
    struct Case {
        const char* name;
        std::string start;
        std::function<void(win16::DialogDriver&)> act;
        std::string text;
        int changes;
    };
    // One keystroke is one change: "ab\b" gives three, the Backspace included. Enter also counts
    // once although it puts two characters into the text, and so does a character that replaces a
    // selection. Delete turns "xy" into "y" because the caret stands at the start after the text
    // was set.
    const Case cases[] = {
        {"typing", "", [](win16::DialogDriver& d) { d.Type(kKeyText, "abc"); }, "abc", 3},
        {"Backspace", "", [](win16::DialogDriver& d) { d.Type(kKeyText, "ab\b"); }, "a", 3},
        {"Backspace at the start", "xy", [](win16::DialogDriver& d) { d.Type(kKeyText, "\b"); }, "xy", 0},
        {"Enter", "", [](win16::DialogDriver& d) { d.Type(kKeyText, "a\nb"); }, "a\r\nb", 3},
        {"Clear", "key text", [](win16::DialogDriver& d) { d.Clear(kKeyText); }, "", 1},
        {"Clear when empty", "", [](win16::DialogDriver& d) { d.Clear(kKeyText); }, "", 0},
        {"Delete", "xy", [](win16::DialogDriver& d) { d.Key(VK_DELETE); }, "y", 1},
        {"Delete at the end", "xy",
         [](win16::DialogDriver& d) {
             d.Key(VK_END);
             d.Key(VK_DELETE);
         },
         "xy", 0},
        {"typed over a selection", "old",
         [](win16::DialogDriver& d) {
             // The low word of lParam is the start and the high word the end. An end of 0xFFFF
             // lies past the text and so selects all of it.
             SendMessage(d.Item(kKeyText), EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
             d.Type(kKeyText, "n");
         },
         "n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int changes = 0;
        std::string text;
        win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
            SetWindowText(dialog.Item(kKeyText), c.start.c_str());
            SetFocus(dialog.Item(kKeyText));
            // Setting the start text sends an EN_CHANGE of its own, so the counter goes back to 0
            // before the row acts.
            changes = 0;
            c.act(dialog);
            // The text is read while the dialog still stands; its controls are gone once RunDialog
            // returns.
            text = dialog.Text(kKeyText);
            dialog.Key(VK_ESCAPE);
        });
        RunDialog(kKeyDialog, Host(), [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_COMMAND && wParam == kKeyText && HIWORD(lParam) == EN_CHANGE) {
                EXPECT_EQ(LOWORD(lParam), GetDlgItem(dialog, kKeyText));
                ++changes;
            }
            if (message == WM_COMMAND && wParam == IDCANCEL)
                EndDialog(dialog, 0);
            return FALSE;
        });
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(changes, c.changes);
    }
}

TEST_F(EditControlTest, CaretKeysBackspaceAndDeleteTakeCrLfAsOne)
{
    HWND edit = CreateWindow("edit", "ab\r\ncd", kWrappingBox, 0, 0, 100, 40, Host(), kEditId, 0, nullptr);
    struct Case {
        const char* name;
        WORD caret;
        UINT key;  // VK_BACK arrives as the character it types
        std::string text;
        WORD caretAfter;
    };
    // In "ab\r\ncd" the break takes the offsets 2 and 3, so the caret may stand at 2 or at 4 but
    // not between them. Up from offset 5, column 1 of the second line, goes to offset 1, column 1
    // of the first.
    const Case cases[] = {
        {"Backspace behind the break", 4, VK_BACK, "abcd", 2}, {"Delete before the break", 2, VK_DELETE, "abcd", 2},
        {"Left over the break", 4, VK_LEFT, "ab\r\ncd", 2},    {"Right over the break", 2, VK_RIGHT, "ab\r\ncd", 4},
        {"Up keeps the column", 5, VK_UP, "ab\r\ncd", 1},      {"End of the line", 4, VK_END, "ab\r\ncd", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two of the rows delete the break, so the text is set anew for each row.
        SetWindowText(edit, "ab\r\ncd");
        // Equal start and end mean a bare caret with nothing selected. The result of EM_GETSEL is
        // packed in the same way, so the last check also shows that no selection was left behind.
        SendMessage(edit, EM_SETSEL, 0, MAKELONG(c.caret, c.caret));
        if (c.key == VK_BACK)
            SendMessage(edit, WM_CHAR, '\b', 1);
        else
            SendMessage(edit, WM_KEYDOWN, c.key, 1);
        std::vector<char> buffer(16);
        GetWindowText(edit, buffer.data(), 16);
        EXPECT_EQ(std::string(buffer.data()), c.text);
        EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(c.caretAfter, c.caretAfter));
    }
}

TEST_F(EditControlTest, ReadOnlyBoxIgnoresTheUserButNotTheProgram)
{
    std::string text;
    int changes = 0;
    win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
        SetWindowText(dialog.Item(kReportText), "capture");
        changes = 0;
        // Typing, Backspace, Delete and Clear all leave the read-only box as it was and send no
        // EN_CHANGE.
        dialog.Type(kReportText, "typed\b");
        dialog.Key(VK_DELETE);
        dialog.Clear(kReportText);
        EXPECT_EQ(changes, 0);
        text = dialog.Text(kReportText);
        // The read-only style does not hold back the program: SetWindowText changes the text and
        // sends its one EN_CHANGE.
        SetWindowText(dialog.Item(kReportText), "set");
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(dialog.Text(kReportText), "set");
        dialog.Key(VK_ESCAPE);
    });
    RunDialog(kReportDialog, Host(), [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        if (message == WM_COMMAND && wParam == kReportText && HIWORD(lParam) == EN_CHANGE)
            ++changes;
        if (message == WM_COMMAND && wParam == IDCANCEL)
            EndDialog(dialog, 0);
        return FALSE;
    });
    EXPECT_EQ(text, "capture");
}

// EM_SETSEL posted at WM_INITDIALOG has acted when the dialog's handler
// looks: the selection, the caret at its end, and the caret's line in view
// unless wParam asked for no scrolling. The report box shows 8 lines.
TEST_F(EditControlTest, SelectionPostedBeforeTheDialogRunsIsSeenByTheHandler)
{
    struct Case {
        const char* name;
        std::string text;
        WPARAM noScroll;
        WORD start, end;
        std::pair<int, int> selection;
        int firstVisibleLine;
        int lineCount;
    };
    const std::string lines200 = NumberedLines(200);
    // The length is taken from the text because EM_SETSEL reports an end of 0xFFFF as the real
    // end, which is 1890 for these 200 lines.
    const int length = static_cast<int>(lines200.size());
    // The first visible line follows from the caret's line and the 8 lines in view. With the caret
    // on the last of 200 lines it is 200 - 8 = 192. The 611 letters wrap at 61 into 11 lines, so
    // it is 11 - 8 = 3. An end before the start is swapped, and an end of 900 in "short" becomes
    // 5.
    const Case cases[] = {
        {"all, scrolled to the end", lines200, 0, 0, 0xFFFF, {0, length}, 192, 200},
        {"caret at the start", lines200, 0, 0, 0, {0, 0}, 0, 200},
        {"no scrolling asked", lines200, 1, 0, 0xFFFF, {0, length}, 0, 200},
        {"end before start", lines200, 0, 20, 5, {5, 20}, 0, 200},
        {"past the end is the end", "short", 0, 2, 900, {2, 5}, 0, 1},
        {"wrapped lines count", Repeat('w', 61 * 10 + 1), 0, 0, 0xFFFF, {0, 611}, 3, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::pair<int, int> selection;
        // Several rows expect 0, so -1 shows up a handler that did not run.
        int firstVisible = -1;
        int lineCount = 0;
        win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
            selection = dialog.Selection(kReportText);
            firstVisible = dialog.FirstVisibleLine(kReportText);
            lineCount = dialog.LineCount(kReportText);
            dialog.Key(VK_ESCAPE);
        });
        RunDialog(kReportDialog, Host(), [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
            if (message == WM_INITDIALOG) {
                SetDlgItemText(dialog, kReportText, c.text.c_str());
                // The text is set at once while the selection waits in the queue, so when the
                // selection acts it is measured against the full text.
                PostMessage(GetDlgItem(dialog, kReportText), EM_SETSEL, c.noScroll, MAKELONG(c.start, c.end));
                return FALSE;
            }
            if (message == WM_COMMAND && wParam == IDCANCEL)
                EndDialog(dialog, 0);
            return FALSE;
        });
        EXPECT_EQ(selection, c.selection);
        EXPECT_EQ(firstVisible, c.firstVisibleLine);
        EXPECT_EQ(lineCount, c.lineCount);
    }
}

TEST_F(EditControlTest, TypingKeepsTheCaretLineInView)
{
    win16::QueueDialogHandler([](win16::DialogDriver& dialog) {
        std::string typed;
        // The "\n" between the numbers is typed as Enter, so 15 numbers make 15 lines with the
        // caret left on the last one.
        for (int i = 1; i <= 15; ++i)
            typed += (i > 1 ? "\n" : "") + std::to_string(i);
        dialog.Type(kKeyText, typed);
        // 96 dialog units of box with a border hold 11 lines.
        EXPECT_EQ(dialog.LineCount(kKeyText), 15);
        EXPECT_EQ(dialog.FirstVisibleLine(kKeyText), 4);
        for (int i = 0; i < 14; ++i)
            dialog.Key(VK_UP);
        EXPECT_EQ(dialog.FirstVisibleLine(kKeyText), 0);
        dialog.Key(VK_NEXT);
        EXPECT_EQ(dialog.FirstVisibleLine(kKeyText), 1);
        dialog.Key(VK_ESCAPE);
    });
    RunDialog(kKeyDialog, Host(), [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_COMMAND && wParam == IDCANCEL)
            EndDialog(dialog, 0);
        return FALSE;
    });
}

TEST_F(EditControlTest, TextsAreNotCutTo16Bits)
{
    HWND edit = CreateWindow("edit", "", kWrappingBox | kFramed, 0, 0, 624, 192, Host(), kEditId, 0, nullptr);
    std::string text = NumberedLines(9000);
    // The test proves something only if the text is longer than 65535 characters. The 9000 lines
    // come to 97891, and a length cut to 16 bits would read 32355.
    ASSERT_GT(text.size(), 70000u);
    SetWindowText(edit, text.c_str());
    EXPECT_EQ(GetWindowTextLength(edit), static_cast<int>(text.size()));
    EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(text.size()));
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 9000);
    // One character more than the text leaves room for the terminator, which the length returned
    // by GetWindowText does not count.
    std::vector<char> buffer(text.size() + 1);
    EXPECT_EQ(GetWindowText(edit, buffer.data(), static_cast<int>(buffer.size())), static_cast<int>(text.size()));
    // The string is built up to the first zero character, so this also shows that the terminator
    // stands right behind the last line.
    EXPECT_EQ(std::string(buffer.data()), text);
}

TEST_F(EditControlTest, FontIsRecordedAndZeroIsTheSystemFont)
{
    win16::QueueDialogHandler([](win16::DialogDriver& dialog) {
        // The template sets a font for its controls.
        EXPECT_NE(SendMessage(dialog.Item(kReportMessage), WM_GETFONT, 0, 0), 0);
        // A font of 0 is stored and reported back as 0. The font belongs to the single control:
        // the text box keeps the one it got from the template.
        SendDlgItemMessage(dialog.Dialog(), kReportMessage, WM_SETFONT, 0, 0);
        EXPECT_EQ(SendMessage(dialog.Item(kReportMessage), WM_GETFONT, 0, 0), 0);
        EXPECT_NE(SendMessage(dialog.Item(kReportText), WM_GETFONT, 0, 0), 0);
        dialog.Key(VK_ESCAPE);
    });
    RunDialog(kReportDialog, Host(), [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message == WM_COMMAND && wParam == IDCANCEL)
            EndDialog(dialog, 0);
        return FALSE;
    });
}

}  // namespace
}  // namespace win16_window_test
