// The dialog manager: dialogs from templates, nested modal loops, the
// initial focus, the dialog's keys and tab order, button clicks and the
// layout of WM_COMMAND.
#include "win16/support/test_dialogs.h"
#include "win16/support/window_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win16_window_test {
namespace {

using DialogManagerTest = WindowTest;

// A dialog procedure that logs its commands and ends on IDCANCEL with
// `cancelResult`.
DialogProcedure LoggingProcedure(CommandLog& log, int cancelResult = IDCANCEL)
{
    // The log is captured by reference and must outlive the dialog. A message is recorded before
    // it is acted on, so the IDCANCEL that ends the dialog is in the log too.
    return [&log, cancelResult](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        log.Record(message, wParam, lParam);
        if (message == WM_COMMAND && wParam == IDCANCEL) {
            EndDialog(dialog, cancelResult);
            return TRUE;
        }
        return FALSE;
    };
}

TEST_F(DialogManagerTest, NestedModalDialogsDisableTheirOwnersInTurn)
{
    // Being optional, it tells "the report never ran" apart from a report that returned some
    // number.
    std::optional<int> innerResult;
    HWND outer = 0;
    auto outerProcedure = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> BOOL {
        if (message != WM_COMMAND)
            return FALSE;
        if (wParam == kAddButton) {
            // The report is opened from within the outer dialog's WM_COMMAND, so its modal loop
            // runs nested inside the outer one and this call returns when the report has ended. 7
            // is neither IDOK nor IDCANCEL, which shows that the result is the value given to
            // EndDialog.
            innerResult = RunDialog(kReportDialog, dialog, [](HWND report, UINT m, WPARAM w, LPARAM) -> BOOL {
                if (m == WM_COMMAND && (w == IDOK || w == IDCANCEL)) {
                    EndDialog(report, 7);
                    return TRUE;
                }
                return FALSE;
            });
            // A click leaves the focus on the clicked button, so the focus on the text box that
            // the handler sees later comes from this call, made after the report has closed.
            SetFocus(GetDlgItem(dialog, kKeyText));
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            EndDialog(dialog, 3);
            return TRUE;
        }
        return FALSE;
    };
    // Handlers are handed out in the order in which dialogs open. The first one queued drives the
    // outer dialog and the second one the report, so swapping the two would break the test.
    win16::QueueDialogHandler([&](win16::DialogDriver& keys) {
        outer = keys.Dialog();
        EXPECT_FALSE(IsWindowEnabled(Host()));
        EXPECT_TRUE(IsWindowEnabled(outer));
        keys.Click(kAddButton);
        // The report has come and gone inside the click.
        EXPECT_EQ(innerResult, 7);
        // Closing the report enables its owner, the outer dialog, but not the host, which stays
        // disabled as long as the outer dialog runs.
        EXPECT_TRUE(IsWindowEnabled(outer));
        EXPECT_FALSE(IsWindowEnabled(Host()));
        EXPECT_EQ(keys.Focus(), keys.Item(kKeyText));
        EXPECT_TRUE(keys.Running());
        keys.Key(VK_ESCAPE);
        EXPECT_FALSE(keys.Running());
    });
    win16::QueueDialogHandler([&](win16::DialogDriver& report) {
        EXPECT_EQ(report.Caption(), "Test Report");
        // The report disables only its own owner. The host is disabled because the outer dialog
        // did that earlier.
        EXPECT_FALSE(IsWindowEnabled(outer));
        EXPECT_FALSE(IsWindowEnabled(Host()));
        // Enter presses the report's default button, which sends IDOK and so ends the report with
        // 7.
        report.Key(VK_RETURN);
    });

    EXPECT_EQ(RunDialog(kKeyDialog, Host(), outerProcedure), 3);
    EXPECT_TRUE(IsWindowEnabled(Host()));
    // The dialog window is destroyed by the time RunDialog returns, so the saved handle no longer
    // names a window.
    EXPECT_FALSE(IsWindow(outer));
    const std::vector<win16::DialogRecord>& dialogs = win16::ShownDialogs();
    // Records stand in the order of opening. The report closes first and is still the second
    // record.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].caption, "Test Keys");
    EXPECT_EQ(dialogs[0].owner, Host());
    EXPECT_TRUE(dialogs[0].handled);
    EXPECT_EQ(dialogs[1].caption, "Test Report");
    EXPECT_EQ(dialogs[1].owner, outer);
    EXPECT_TRUE(dialogs[1].handled);
}

TEST_F(DialogManagerTest, OwnerDisabledBeforeStaysDisabled)
{
    // The dialog gives the owner back the state it found. If it enabled the owner unconditionally,
    // a window that the program had disabled would come to life here.
    EnableWindow(Host(), FALSE);
    CommandLog log;
    win16::QueueDialogHandler([](win16::DialogDriver& dialog) { dialog.Key(VK_ESCAPE); });
    EXPECT_EQ(RunDialog(kReportDialog, Host(), LoggingProcedure(log)), IDCANCEL);
    EXPECT_FALSE(IsWindowEnabled(Host()));
}

TEST_F(DialogManagerTest, MissingTemplateOrUnknownControlClassGivesMinusOne)
{
    // The item array is static because the constexpr template below stores its address, and that
    // address must be a constant.
    static constexpr DLGITEMTEMPLATE16 kOddItems[] = {{5, "listbox", "", 0, 0, 10, 10, kChild}};
    static constexpr DLGTEMPLATE16 kOdd = {kModal, 0, 0, 50, 50, "Odd", nullptr, 0, kOddItems, 1};
    // If one of these dialogs did open, this procedure would leave it to the backend, which ends
    // it with IDCANCEL. That differs from the -1 expected below.
    auto never = [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; };
    struct Case {
        const char* name;
        // The rows open their dialogs through different functions, so each one carries its own
        // call.
        std::function<int()> open;
    };
    const Case cases[] = {
        {"no module", [&] { return DialogBox(0, MAKEINTRESOURCE(103), Host(), never); }},
        {"named template", [&] { return DialogBox(0, "KEYS", Host(), never); }},
        {"numbered name", [&] { return DialogBox(0, "#103", Host(), never); }},
        {"no template", [&] { return DialogBoxIndirect(0, nullptr, Host(), never); }},
        {"unknown class", [&] { return RunDialog(kOdd, Host(), never); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.open(), -1);
    }
    // A failed opening leaves no trace: no record is made, and the host is enabled afterwards.
    EXPECT_TRUE(win16::ShownDialogs().empty());
    EXPECT_TRUE(IsWindowEnabled(Host()));
}

TEST_F(DialogManagerTest, InitDialogGetsTheFirstTabStopAndTrueFocusesIt)
{
    struct Case {
        const DLGTEMPLATE16* dialog;
        WORD firstStop;
        BOOL answer;
        std::optional<WORD> focused;  // none: no control has the focus
    };
    // The answer to WM_INITDIALOG decides the focus: TRUE puts it on the first tab stop, FALSE
    // leaves it to the procedure, which sets none here. In the report the first tab stop is the OK
    // button, not the text box.
    const Case cases[] = {
        {&kKeyDialog, kKeyText, TRUE, kKeyText},
        {&kKeyDialog, kKeyText, FALSE, std::nullopt},
        {&kReportDialog, IDOK, TRUE, IDOK},
        {&kReportDialog, IDOK, FALSE, std::nullopt},
    };
    // The host needs the focus beforehand, or the check at the end of the loop could not show that
    // it comes back.
    SetFocus(Host());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dialog->caption) + (c.answer ? " TRUE" : " FALSE"));
        std::optional<WPARAM> initParam;
        std::optional<LPARAM> initLParam;
        win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
            // The handler runs after WM_INITDIALOG, so the value is already there. Had the message
            // not come, the empty optional would fail the comparison.
            EXPECT_EQ(initParam, dialog.Item(c.firstStop));
            EXPECT_EQ(initLParam, 0);
            if (c.focused) {
                EXPECT_EQ(dialog.Focus(), dialog.Item(*c.focused));
            } else {
                EXPECT_EQ(dialog.Focus(), 0) << "the disabled host kept the focus";
            }
            dialog.Key(VK_ESCAPE);
        });
        RunDialog(*c.dialog, Host(), [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                initParam = wParam;
                initLParam = lParam;
                return c.answer;
            }
            if (message == WM_COMMAND && wParam == IDCANCEL)
                EndDialog(dialog, 0);
            return FALSE;
        });
        // The focus that the host had before comes back.
        EXPECT_EQ(GetFocus(), Host());
    }
}

TEST_F(DialogManagerTest, ControlsStandAsTheTemplateSaysInPixels)
{
    win16::QueueDialogHandler([this](win16::DialogDriver& dialog) {
        // One dialog unit is two pixels in both directions, so the key box of 312 by 96 units
        // measures 624 by 192 pixels.
        RECT box = dialog.WindowRect(kKeyText);
        EXPECT_EQ(box.left, 8);
        EXPECT_EQ(box.top, 16);
        EXPECT_EQ(box.right, 8 + 624);
        EXPECT_EQ(box.bottom, 16 + 192);
        RECT whole = dialog.WindowRect();
        EXPECT_EQ(whole.right - whole.left, 638);
        EXPECT_EQ(whole.bottom - whole.top, 268);
        EXPECT_FALSE(dialog.Enabled(kCheckButton));
        EXPECT_TRUE(dialog.Enabled(kAddButton));
        EXPECT_EQ(dialog.Text(kAddButton), "&Add Key to Ring");
        EXPECT_EQ(GetWindowWord(dialog.Item(kAddButton), GWW_ID), kAddButton);
        EXPECT_EQ(GetParent(dialog.Item(kAddButton)), dialog.Dialog());
        EXPECT_EQ(GetParent(dialog.Dialog()), Host());
        // No control has the id 4321. The lookup gives 0, and the calls below that go through the
        // same id give 0 too instead of failing.
        EXPECT_EQ(GetDlgItem(dialog.Dialog(), 4321), 0);

        SetDlgItemText(dialog.Dialog(), kKeyLabel, "Ring");
        char buffer[8];
        // The returned length leaves out the terminator: 4 for "Ring", although five characters
        // are written.
        EXPECT_EQ(GetDlgItemText(dialog.Dialog(), kKeyLabel, buffer, sizeof buffer), 4);
        EXPECT_STREQ(buffer, "Ring");
        // The buffer still holds "Ring" from the call above, so finding it empty afterwards shows
        // that a failed lookup clears it.
        EXPECT_EQ(GetDlgItemText(dialog.Dialog(), 4321, buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(SendDlgItemMessage(dialog.Dialog(), kKeyLabel, WM_GETTEXTLENGTH, 0, 0), 4);
        EXPECT_EQ(SendDlgItemMessage(dialog.Dialog(), 4321, WM_GETTEXTLENGTH, 0, 0), 0);
        dialog.Key(VK_ESCAPE);
    });
    CommandLog log;
    RunDialog(kKeyDialog, Host(), LoggingProcedure(log));
}

// What each key does, seen as the commands the dialog procedure receives and
// as the text of the key dialog's box.
TEST_F(DialogManagerTest, EscapeEnterAndSpaceSendTheRightCommand)
{
    struct Case {
        const char* name;
        const DLGTEMPLATE16* dialog;
        std::optional<WORD> focus;  // none: no control has the focus
        UINT key;
        std::optional<WORD> command;      // none: no WM_COMMAND at all
        std::optional<WORD> fromControl;  // the control in lParam; none: 0
        std::string boxText;              // the key box afterwards
    };
    // A command that comes from a button names the button in lParam, even when a key caused it.
    // Where there is no such button, Escape still sends IDCANCEL and Enter still sends IDOK, both
    // with 0 for the control. A focused button takes Enter for itself, and a box that wants
    // returns turns it into a line break.
    const Case cases[] = {
        {"Escape, no Cancel button", &kReportDialog, std::nullopt, VK_ESCAPE, IDCANCEL, std::nullopt, ""},
        {"Escape, Cancel button", &kKeyDialog, kKeyText, VK_ESCAPE, IDCANCEL, IDCANCEL, ""},
        {"Enter, default button", &kReportDialog, std::nullopt, VK_RETURN, IDOK, IDOK, ""},
        {"Enter in a read-only box", &kReportDialog, kReportText, VK_RETURN, IDOK, IDOK, ""},
        {"Enter in a want-return box", &kKeyDialog, kKeyText, VK_RETURN, std::nullopt, std::nullopt, "\r\n"},
        {"Enter, no default button", &kKeyDialog, std::nullopt, VK_RETURN, IDOK, std::nullopt, ""},
        {"Enter on a focused button", &kKeyDialog, kAddButton, VK_RETURN, kAddButton, kAddButton, ""},
        {"Space on a focused button", &kKeyDialog, kAddButton, VK_SPACE, kAddButton, kAddButton, ""},
        {"Space in the box", &kKeyDialog, kKeyText, VK_SPACE, std::nullopt, std::nullopt, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLog log;
        std::string boxText;
        // It stays 0 for rows without a `fromControl`, which matches the empty lParam of a command
        // that no button sent.
        HWND expectedControl = 0;
        win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
            // Rows without a focus rely on the FALSE that the procedure below returns at
            // WM_INITDIALOG, which leaves no control with the focus.
            if (c.focus)
                SetFocus(dialog.Item(*c.focus));
            if (c.fromControl)
                expectedControl = dialog.Item(*c.fromControl);
            // The log is cleared after the focus is set and just before the key, so that it holds
            // what the key alone caused.
            log.commands.clear();
            dialog.Key(c.key);
            boxText = dialog.Text(kKeyText);
            // Rows whose command is not IDCANCEL leave the dialog open. If the handler did not end
            // it, the backend would send Escape, and the extra IDCANCEL would spoil the count of
            // commands.
            if (dialog.Running())
                EndDialog(dialog.Dialog(), 0);
        });
        // Only the commands of buttons and keys count here, not EN_ ones.
        RunDialog(*c.dialog, Host(), [&](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_COMMAND && wParam != kKeyText && wParam != kReportText)
                log.Record(message, wParam, lParam);
            if (message == WM_COMMAND && wParam == IDCANCEL)
                EndDialog(dialog, 0);
            return FALSE;
        });
        // This has to be an ASSERT because the first entry is read right after it.
        ASSERT_EQ(log.commands.size(), c.command ? 1u : 0u);
        if (c.command) {
            EXPECT_EQ(log.commands[0].id, *c.command);
            EXPECT_EQ(log.commands[0].control, expectedControl);
            EXPECT_EQ(log.commands[0].code, BN_CLICKED);
        }
        EXPECT_EQ(boxText, c.dialog == &kKeyDialog ? c.boxText : "");
    }
}

TEST_F(DialogManagerTest, DisabledDefaultButtonIgnoresEnter)
{
    CommandLog log;
    win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
        // A disabled default button differs from a missing one: with none, Enter sends IDOK with
        // no control, while here it sends nothing at all.
        EnableWindow(dialog.Item(IDOK), FALSE);
        dialog.Key(VK_RETURN);
        EXPECT_TRUE(dialog.Running());
        EXPECT_TRUE(log.commands.empty());
        dialog.Key(VK_ESCAPE);
    });
    RunDialog(kReportDialog, Host(), LoggingProcedure(log));
}

TEST_F(DialogManagerTest, TabMovesThroughEnabledTabStopsInTemplateOrder)
{
    win16::QueueDialogHandler([](win16::DialogDriver& dialog) {
        SendMessage(dialog.Item(kKeyText), WM_SETTEXT, 0, 0);
        struct Step {
            bool shift;
            WORD focused;
        };
        // The disabled "Check" button and the static are passed over.
        const Step steps[] = {
            {false, kKeyText}, {false, kAddButton}, {false, IDCANCEL}, {false, kKeyText},
            {true, IDCANCEL},  {true, kAddButton},  {true, kKeyText},
        };
        // LoggingProcedure returns FALSE at WM_INITDIALOG, so no control has the focus at first
        // and the first Tab goes to the first stop. Three more Tabs pass the Add and Cancel
        // buttons and wrap round to the text box; Shift+Tab walks the same ring backwards.
        for (const Step& step : steps) {
            if (step.shift)
                dialog.ShiftKey(VK_TAB);
            else
                dialog.Key(VK_TAB);
            EXPECT_EQ(dialog.Focus(), dialog.Item(step.focused))
                << (step.shift ? "Shift+Tab to " : "Tab to ") << step.focused;
        }
        // The last step left the focus on the text box. The "Check" button comes before the Add
        // button in the template, so once it is enabled the next Tab stops there.
        EnableWindow(dialog.Item(kCheckButton), TRUE);
        dialog.Key(VK_TAB);
        EXPECT_EQ(dialog.Focus(), dialog.Item(kCheckButton));
        dialog.Key(VK_ESCAPE);
    });
    CommandLog log;
    RunDialog(kKeyDialog, Host(), LoggingProcedure(log));
}

TEST_F(DialogManagerTest, TabIntoAnEditSelectsItsWholeText)
{
    win16::QueueDialogHandler([](win16::DialogDriver& dialog) {
        SetWindowText(dialog.Item(kKeyText), "user id");
        // Cancel is the last tab stop, so the Tab that follows wraps round to the text box.
        SetFocus(dialog.Item(IDCANCEL));
        dialog.Key(VK_TAB);
        EXPECT_EQ(dialog.Selection(kKeyText), std::make_pair(0, 7));
        // The selected text is replaced by the typed character. Without the selection, the old
        // text would still be there next to the "x".
        dialog.Type(kKeyText, "x");
        EXPECT_EQ(dialog.Text(kKeyText), "x");
        dialog.Key(VK_ESCAPE);
    });
    CommandLog log;
    RunDialog(kKeyDialog, Host(), LoggingProcedure(log));
}

TEST_F(DialogManagerTest, ClickOnADisabledButtonDoesNothing)
{
    CommandLog log;
    win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
        HWND before = dialog.Focus();
        // A click on a disabled button sends no command and does not move the focus either.
        dialog.Click(kCheckButton);
        EXPECT_TRUE(log.commands.empty());
        EXPECT_EQ(dialog.Focus(), before);

        EnableWindow(dialog.Item(kCheckButton), TRUE);
        dialog.Click(kCheckButton);
        // A failing ASSERT returns from this handler and not from the whole test.
        ASSERT_EQ(log.commands.size(), 1u);
        // Windows 3.1 layout: the id in wParam, the control in the low word of
        // lParam and the notification code in the high word.
        EXPECT_EQ(log.commands[0].id, kCheckButton);
        EXPECT_EQ(log.commands[0].control, dialog.Item(kCheckButton));
        EXPECT_EQ(log.commands[0].code, BN_CLICKED);
        EXPECT_EQ(dialog.Focus(), dialog.Item(kCheckButton));
        // The click sends IDCANCEL, and the procedure ends the dialog with the 11 it was given.
        dialog.Click(IDCANCEL);
    });
    EXPECT_EQ(RunDialog(kKeyDialog, Host(), LoggingProcedure(log, 11)), 11);
}

TEST_F(DialogManagerTest, QuitEndsTheModalLoopAndStaysForTheLoopOutside)
{
    CommandLog log;
    // The handler neither presses a key nor calls EndDialog; the quit message alone ends the loop,
    // and RunDialog returns 0.
    win16::QueueDialogHandler([](win16::DialogDriver&) { PostQuitMessage(9); });
    EXPECT_EQ(RunDialog(kReportDialog, Host(), LoggingProcedure(log)), 0);
    // The owner is enabled again on this way out as well.
    EXPECT_TRUE(IsWindowEnabled(Host()));
    MSG msg{};
    // GetMessage returns FALSE for WM_QUIT. The modal loop has taken the quit but must pass it on
    // with its exit code 9; otherwise the loop outside would keep waiting for messages.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 9);
}

}  // namespace
}  // namespace win16_window_test
