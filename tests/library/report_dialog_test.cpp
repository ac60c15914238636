// The report dialog as a user meets it: its message, the whole file in the
// box with all of it selected and the end in view, the beep, the centring,
// and the keys and button that close it.
#include "pgpkw/exports.h"
#include "library/support/operations_fixture.h"
#include "job/report.h"
#include "win16/testctl.h"
#include "win16/ui.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pgpkw::test {
namespace {

// What a user sees of the report once it runs.
struct ReportView {
    std::string caption;
    std::string message;
    std::string text;
    std::pair<int, int> selection;
    int lineCount = 0;
    int firstVisibleLine = 0;
    RECT rect{};
};

class ReportDialogTest : public OperationsFixture {
protected:
    // Shows the report over `contents` (or over a missing file) and closes it
    // with Escape once it has been looked at.
    ReportView Show(const std::optional<std::string>& contents, const char* message = "Something failed!")
    {
        std::string path = WorkDir() + "/report.txt";
        if (contents)
            WriteFile(path, *contents);
        ReportView view;
        win16::QueueDialogHandler([&view](win16::DialogDriver& dialog) {
            view.caption = dialog.Caption();
            view.message = dialog.Text(kReportMessage);
            view.text = dialog.Text(kReportText);
            view.selection = dialog.Selection(kReportText);
            view.lineCount = dialog.LineCount(kReportText);
            view.firstVisibleLine = dialog.FirstVisibleLine(kReportText);
            view.rect = dialog.WindowRect();
            dialog.Key(VK_ESCAPE);
        });
        ShowReport(message, path.c_str(), HostWindow(), g_state.instance);
        return view;
    }
};

std::string Lines(int count, const char* lineEnd)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "PGP message line " + std::to_string(i) + lineEnd;
    return text;
}

TEST_F(ReportDialogTest, ShowsTheMessageOverTheFileWithOneBeep)
{
    ReportView view = Show(std::string("Bad pass phrase.\r\nNo output.\r\n"), "Decryption failed!");

    EXPECT_EQ(view.caption, "(KW) PGP Interface");
    EXPECT_EQ(view.message, "Decryption failed!");
    EXPECT_EQ(view.text, "Bad pass phrase.\r\nNo output.");
    EXPECT_EQ(win16::Beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
    EXPECT_TRUE(win16::ShownBoxes().empty());
    const std::vector<win16::DialogRecord>& dialogs = win16::ShownDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].templateId, kReportDialog);
    EXPECT_EQ(dialogs[0].owner, HostWindow());
    EXPECT_TRUE(dialogs[0].handled);
}

// PGP's messages here end their lines with LF alone; they keep their lines.
TEST_F(ReportDialogTest, LineFeedOnlyTextKeepsItsLines)
{
    ReportView view = Show(std::string("first\nsecond\n\nfourth\tend\n"));
    EXPECT_EQ(view.text, "first\r\nsecond\r\n\r\nfourthend");
}

TEST_F(ReportDialogTest, WholeTextIsSelectedAndItsEndIsInView)
{
    std::string contents = Lines(200, "\n");
    ReportView view = Show(contents);

    std::string expected = Lines(200, "\r\n");
    expected.resize(expected.size() - 2);
    ASSERT_EQ(view.text, expected);
    EXPECT_EQ(view.selection, std::make_pair(0, static_cast<int>(expected.size())));
    EXPECT_EQ(view.lineCount, 200);
    // 72 dialog units of box hold at most nine lines: the last one is in view.
    EXPECT_GT(view.firstVisibleLine, 200 - 10);
}

// The first 64 KiB, not what fitted in 16 bits, and a line saying how much
// more the file held; a file of exactly 64 KiB shows whole.
TEST_F(ReportDialogTest, ShowsAtMostTheFirst64KiBAndSaysHowMuchWasLeftOut)
{
    const std::size_t limit = 64 * 1024;
    std::string lines = Lines(8000, "\r\n");
    ASSERT_GT(lines.size(), limit + 100);
    struct Case {
        const char* name;
        std::string contents;
        std::string shown;
    };
    const Case cases[] = {
        {"longer", lines,
         lines.substr(0, limit) + "\r\n... (" + std::to_string(lines.size() - limit) + " more bytes not shown)"},
        {"one byte more", std::string(limit, 'x') + "y", std::string(limit, 'x') + "\r\n... (1 more bytes not shown)"},
        {"exactly 64 KiB", std::string(limit, 'x'), std::string(limit, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportView view = Show(c.contents);
        EXPECT_EQ(view.text.size(), c.shown.size());
        EXPECT_EQ(view.text, c.shown);
        EXPECT_EQ(view.selection.second, static_cast<int>(c.shown.size()));
    }
}

TEST_F(ReportDialogTest, EmptyOrMissingFileGivesAnEmptyBoxUnderTheMessage)
{
    for (bool present : {true, false}) {
        SCOPED_TRACE(present ? "empty file" : "missing file");
        win16::ClearUiRecords();
        ReportView view = present ? Show(std::string()) : Show(std::nullopt);
        EXPECT_EQ(view.message, "Something failed!");
        EXPECT_EQ(view.text, "");
        EXPECT_EQ(win16::Beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
        EXPECT_TRUE(win16::ShownBoxes().empty());
    }
}

TEST_F(ReportDialogTest, LoadFileIntoEditTellsWhetherTheFileOpened)
{
    std::string path = WorkDir() + "/capture.txt";
    WriteFile(path, "text\n");
    std::optional<bool> loaded;
    std::optional<bool> missing;
    win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
        HWND edit = dialog.Item(kReportText);
        loaded = LoadFileIntoEdit(edit, path.c_str());
        missing = LoadFileIntoEdit(edit, (path + ".gone").c_str());
        dialog.Key(VK_ESCAPE);
    });
    ShowReport("m", path.c_str(), HostWindow(), g_state.instance);
    EXPECT_EQ(loaded, true);
    EXPECT_EQ(missing, false);
}

// Escape, Enter and the OK button end the report; other command ids do not.
TEST_F(ReportDialogTest, ClosedByEscapeEnterAndOkOnly)
{
    struct Case {
        const char* name;
        std::function<void(win16::DialogDriver&)> act;
        bool ends;
    };
    const Case cases[] = {
        {"Escape", [](win16::DialogDriver& d) { d.Key(VK_ESCAPE); }, true},
        {"Enter", [](win16::DialogDriver& d) { d.Key(VK_RETURN); }, true},
        {"OK button", [](win16::DialogDriver& d) { d.Click(IDOK); }, true},
        {"command 3", [](win16::DialogDriver& d) { SendMessage(d.Dialog(), WM_COMMAND, 3, 0); }, false},
        {"command 0", [](win16::DialogDriver& d) { SendMessage(d.Dialog(), WM_COMMAND, 0, 0); }, false},
        {"command 1004", [](win16::DialogDriver& d) { SendMessage(d.Dialog(), WM_COMMAND, kReportMessage, 0); }, false},
    };
    std::string path = WorkDir() + "/report.txt";
    WriteFile(path, "x\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        std::optional<bool> runningAfter;
        win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
            c.act(dialog);
            runningAfter = dialog.Running();
            if (dialog.Running())
                dialog.Key(VK_ESCAPE);
        });
        ShowReport("m", path.c_str(), HostWindow(), g_state.instance);
        ASSERT_TRUE(runningAfter.has_value());
        EXPECT_EQ(*runningAfter, !c.ends);
        ASSERT_EQ(win16::ShownDialogs().size(), 1u);
    }
}

TEST_F(ReportDialogTest, DialogIsCentredOnTheScreen)
{
    struct Screen {
        int cx, cy;
    };
    for (Screen screen : {Screen{640, 480}, Screen{1024, 768}, Screen{200, 100}}) {
        SCOPED_TRACE(std::to_string(screen.cx) + " x " + std::to_string(screen.cy));
        win16::test::SetScreenSize(screen.cx, screen.cy);
        ReportView view = Show(std::string("x\n"));
        int width = view.rect.right - view.rect.left;
        int height = view.rect.bottom - view.rect.top;
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        // Division toward zero, so a dialog wider than the screen stands left
        // of it by half the difference.
        EXPECT_EQ(view.rect.left, (screen.cx - width) / 2);
        EXPECT_EQ(view.rect.top, (screen.cy - height) / 2);
        if (width > screen.cx) {
            EXPECT_LT(view.rect.left, 0);
        }
    }
}

class CentreWindowTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        WNDCLASS plain{};
        plain.lpfnWndProc = DefWindowProc;
        plain.lpszClassName = kPlainClass;
        RegisterClass(&plain);  // false when an earlier test registered it
    }
    static constexpr char kPlainClass[] = "CentreWindowTestPlain";
};

TEST_F(CentreWindowTest, MovesWithoutResizingAndTruncatesTowardZero)
{
    struct Case {
        int cx, cy;
        int x, y;
    };
    // On a 640 x 480 screen.
    const Case cases[] = {
        {100, 50, 270, 215},     {640, 480, 0, 0},     {641, 483, 0, -1},  // -1 / 2 and -3 / 2 truncate toward zero
        {1000, 700, -180, -110}, {1301, 481, -330, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + " x " + std::to_string(c.cy));
        HWND window = CreateWindow(kPlainClass, "w", WS_POPUP, 7, 9, c.cx, c.cy, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0);
        CentreWindow(window);
        RECT rect{};
        GetWindowRect(window, &rect);
        EXPECT_EQ(rect.left, c.x);
        EXPECT_EQ(rect.top, c.y);
        EXPECT_EQ(rect.right - rect.left, c.cx);
        EXPECT_EQ(rect.bottom - rect.top, c.cy);
        DestroyWindow(window);
    }
}

}  // namespace
}  // namespace pgpkw::test
