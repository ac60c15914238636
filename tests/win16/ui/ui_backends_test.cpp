// The UI backends and records: the headless output form on standard error,
// the script backend's box answers and unhandled dialogs, handlers taken one
// per dialog, beeps and cursors, and switching backends.
#include "win16/support/test_dialogs.h"
#include "win16/support/window_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

namespace win16_window_test {
namespace {

using UiBackendTest = WindowTest;

// Ends on IDCANCEL with the result IDCANCEL; fills the report at
// WM_INITDIALOG when `message` is given.
DialogProcedure ReportProcedure(const char* message = nullptr, const char* text = nullptr)
{
    // Both pointers are captured as they are, not as copies of the strings, so the strings must
    // live until the dialog has ended; string literals do. Without a message the template's own
    // texts stay, and `text` is then not used either.
    return [message, text](HWND dialog, UINT m, WPARAM wParam, LPARAM) -> BOOL {
        if (m == WM_INITDIALOG && message != nullptr) {
            SetDlgItemText(dialog, kReportMessage, message);
            SetDlgItemText(dialog, kReportText, text);
        }
        if (m == WM_COMMAND && wParam == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        // At WM_INITDIALOG this FALSE tells the dialog manager not to set the initial focus.
        return FALSE;
    };
}

TEST_F(UiBackendTest, HeadlessWritesBoxesAsCaptionColonText)
{
    win16::SelectUi(win16::UiKind::Headless);
    struct Case {
        const char* text;
        const char* caption;
        const char* written;
    };
    // The written form is the caption, a colon, a blank and the text, with "\r\n" reduced to "\n"
    // and one line end at the close. The third text already ends in "\n" and gets no second one;
    // the empty text still gives "Empty: \n".
    const Case cases[] = {
        {"PGP executable not found!", "PGP Interface", "PGP Interface: PGP executable not found!\n"},
        {"Insufficient memory or system resources!\r\n(Close an application and try again.)", "PGP Interface",
         "PGP Interface: Insufficient memory or system resources!\n(Close an application and try again.)\n"},
        {"/tmp/x: No such file or directory\n", "PGP Interface", "PGP Interface: /tmp/x: No such file or directory\n"},
        {"", "Empty", "Empty: \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // A new capture for each row keeps the output of one box apart from the next.
        CapturedStandardError captured;
        EXPECT_EQ(MessageBox(Host(), c.text, c.caption, MB_OK | MB_ICONEXCLAMATION), IDOK);
        EXPECT_EQ(captured.Text(), c.written);
    }
    // Headless boxes are recorded as well as written, and the records add up over the loop: four
    // rows, four records.
    EXPECT_EQ(win16::ShownBoxes().size(), 4u);
}

TEST_F(UiBackendTest, HeadlessWritesADialogsCaptionAndTextsThenEndsItAsEscape)
{
    win16::SelectUi(win16::UiKind::Headless);
    std::string written;
    int result = 0;
    {
        CapturedStandardError captured;
        // No handler is queued, so the procedure fills in the texts at WM_INITDIALOG, the backend
        // writes them out, and its Escape reaches the procedure as IDCANCEL.
        result = RunDialog(
            kReportDialog, Host(),
            ReportProcedure("Encryption failed!  (Empty file will be sent.)", "first line\r\n  indented\r\n\r\nlast"));
        // The beep falls inside the capture. The expected text has no trace of it, so a beep is
        // recorded but not written.
        MessageBeep(MB_ICONEXCLAMATION);
        written = captured.Text();
    }
    EXPECT_EQ(result, IDCANCEL);
    // The caption stands alone, and each line of text is indented by two blanks. A line that had
    // two blanks of its own gets four, and an empty line becomes two blanks. The caption of the OK
    // button does not appear.
    EXPECT_EQ(written, "Test Report\n"
                       "  Encryption failed!  (Empty file will be sent.)\n"
                       "  first line\n"
                       "    indented\n"
                       "  \n"
                       "  last\n");
    ASSERT_EQ(win16::ShownDialogs().size(), 1u);
    EXPECT_FALSE(win16::ShownDialogs()[0].handled);
    EXPECT_EQ(win16::Beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
}

// A handler acts first; what it leaves running, headless ends.
TEST_F(UiBackendTest, HeadlessTakesAQueuedHandlerFirst)
{
    win16::SelectUi(win16::UiKind::Headless);
    bool acted = false;
    // The handler returns with the dialog still running, so the IDCANCEL below comes from the
    // backend's own ending.
    win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
        acted = true;
        EXPECT_TRUE(dialog.Running());
    });
    CapturedStandardError captured;
    EXPECT_EQ(RunDialog(kReportDialog, Host(), ReportProcedure()), IDCANCEL);
    EXPECT_TRUE(acted);
    ASSERT_EQ(win16::ShownDialogs().size(), 1u);
    // `handled` says that a handler was taken for the dialog, not that the handler ended it.
    EXPECT_TRUE(win16::ShownDialogs()[0].handled);
    // The template's static text is all there was to show.
    EXPECT_EQ(captured.Text(), "Test Report\n  Static\n");
}

TEST_F(UiBackendTest, ScriptAnswersBoxesInOrderAndRecordsThem)
{
    // Answers are used up in the order they were queued. There are two for three boxes, so the
    // third box gets no queued answer and returns IDOK, the one button of MB_OK.
    win16::QueueBoxAnswer(IDCANCEL);
    win16::QueueBoxAnswer(IDNO);
    CapturedStandardError captured;
    EXPECT_EQ(MessageBox(Host(), "first", "PGP Interface", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(0, "second", "PGP Interface", MB_YESNO | MB_ICONSTOP), IDNO);
    EXPECT_EQ(MessageBox(Host(), "third", nullptr, MB_OK), IDOK);
    EXPECT_EQ(captured.Text(), "") << "the script backend writes nothing";

    struct Expected {
        HWND owner;
        const char* text;
        const char* caption;
        UINT style;
    };
    // The record keeps the owner, 0 included, and the whole style with its icon bits. The null
    // caption of the third box is recorded as "Error".
    const Expected expected[] = {
        {Host(), "first", "PGP Interface", MB_OKCANCEL},
        {0, "second", "PGP Interface", MB_YESNO | MB_ICONSTOP},
        {Host(), "third", "Error", MB_OK},
    };
    const std::vector<win16::BoxRecord>& boxes = win16::ShownBoxes();
    // This has to be an ASSERT: the loop indexes `expected` by the number of records, and a fourth
    // record would read past its three rows.
    ASSERT_EQ(boxes.size(), 3u);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(boxes[i].owner, expected[i].owner);
        EXPECT_EQ(boxes[i].text, expected[i].text);
        EXPECT_EQ(boxes[i].caption, expected[i].caption);
        EXPECT_EQ(boxes[i].style, expected[i].style);
    }
    win16::ClearUiRecords();
    EXPECT_TRUE(win16::ShownBoxes().empty());
}

TEST_F(UiBackendTest, ScriptEndsAnUnhandledDialogAsEscapeAndRecordsIt)
{
    CapturedStandardError captured;
    EXPECT_EQ(RunDialog(kReportDialog, Host(), ReportProcedure()), IDCANCEL);
    ASSERT_EQ(win16::ShownDialogs().size(), 1u);
    EXPECT_FALSE(win16::ShownDialogs()[0].handled);
    // RunDialog is given a template structure, not a resource number, and the record then holds 0
    // as its template id.
    EXPECT_EQ(win16::ShownDialogs()[0].templateId, 0);
    EXPECT_EQ(captured.Text(), "");
}

// A procedure that ignores Escape is still ended, so no run without a user
// waits for ever.
TEST_F(UiBackendTest, DialogThatIgnoresEscapeIsEndedWithCancel)
{
    // This procedure does not call EndDialog, so the IDCANCEL result can come only from the
    // backend.
    auto stubborn = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; };
    for (win16::UiKind kind : {win16::UiKind::Script, win16::UiKind::Headless}) {
        win16::SelectUi(kind);
        CapturedStandardError captured;
        EXPECT_EQ(RunDialog(kReportDialog, Host(), stubborn), IDCANCEL);
    }
}

TEST_F(UiBackendTest, HandlersAreTakenOnePerDialogInOrder)
{
    std::vector<std::string> seen;
    for (const char* name : {"first", "second"}) {
        // `name` is captured by value because the loop variable is gone when the handler runs.
        // `seen` is captured by reference and outlives both dialogs.
        win16::QueueDialogHandler([&seen, name](win16::DialogDriver& dialog) {
            seen.push_back(name);
            dialog.Key(VK_ESCAPE);
        });
    }
    EXPECT_EQ(win16::PendingDialogHandlers(), 2u);
    RunDialog(kReportDialog, Host(), ReportProcedure());
    EXPECT_EQ(win16::PendingDialogHandlers(), 1u);
    RunDialog(kReportDialog, Host(), ReportProcedure());
    EXPECT_EQ(win16::PendingDialogHandlers(), 0u);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

TEST_F(UiBackendTest, CursorsAreDistinctAndEverySetIsRecorded)
{
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    EXPECT_NE(wait, 0);
    EXPECT_NE(arrow, 0);
    EXPECT_NE(wait, arrow);
    // The predefined cursors are loaded with instance 0; with another instance the same id gives
    // 0.
    EXPECT_EQ(LoadCursor(1234, IDC_WAIT), 0);
    // Loading does not change the current cursor, which is the arrow at the start.
    EXPECT_EQ(GetCursor(), arrow);

    // SetCursor returns the cursor it replaces, so setting `wait` a second time returns `wait`.
    // The history notes the new cursor of each call, repeats included.
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(SetCursor(wait), wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(SetCursor(arrow), wait);
    EXPECT_EQ(win16::CursorHistory(), (std::vector<HCURSOR>{wait, wait, arrow}));

    // A cursor other than the arrow is set first, so that Reset has something to undo.
    SetCursor(wait);
    win16::test::Reset();
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_TRUE(win16::CursorHistory().empty());
}

TEST_F(UiBackendTest, SelectUiSwitchesTheBackend)
{
    win16::SelectUi(win16::UiKind::Headless);
    EXPECT_EQ(win16::CurrentUi(), win16::UiKind::Headless);
    {
        CapturedStandardError captured;
        MessageBox(0, "seen", "Headless", MB_OK);
        EXPECT_EQ(captured.Text(), "Headless: seen\n");
    }
    win16::SelectUi(win16::UiKind::Script);
    EXPECT_EQ(win16::CurrentUi(), win16::UiKind::Script);
    CapturedStandardError captured;
    MessageBox(0, "not seen", "Script", MB_OK);
    EXPECT_EQ(captured.Text(), "");
}

// The test build of libwin16.so (build/tests/lib) has no terminal UI beside
// it, as an installation that lost libwin16tty.so would not: the tty UI is
// asked for, and the headless one serves, with a word about why.
TEST_F(UiBackendTest, TtyWithoutItsSharedObjectFallsBackToHeadlessAndSaysSo)
{
    std::string told;
    {
        CapturedStandardError captured;
        // The notice is written by SelectUi itself and not by the first box, so the capture must
        // already be open here.
        win16::SelectUi(win16::UiKind::Tty);
        told = captured.Text();
    }
    // With start position 0, rfind can match only at the beginning, so this is a test for a
    // prefix. Of the reason in the parentheses, only the library's name is checked.
    EXPECT_EQ(told.rfind(std::string(program_invocation_short_name) + ": the terminal UI cannot be loaded (", 0), 0u)
        << told;
    EXPECT_NE(told.find("libwin16tty.so"), std::string::npos) << told;
    EXPECT_NE(told.find("); using the headless UI\n"), std::string::npos) << told;
    CapturedStandardError captured;
    EXPECT_EQ(MessageBox(0, "seen", "Fallback", MB_OK), IDOK);
    EXPECT_EQ(captured.Text(), "Fallback: seen\n");
}

}  // namespace
}  // namespace win16_window_test
