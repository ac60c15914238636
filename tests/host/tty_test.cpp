// The terminal UI, run in a real terminal (tmux): dialogs drawn from their
// templates on the 4 x 8 grid, focus and Tab order, typing, clicks by key,
// disabled buttons, a wrapping and scrolling edit box, the selection and the
// caret, message boxes with their icon, the bell, the busy sign, the pass
// phrase prompt, and the choice of the UI.
#include "support/host_fixture.h"
#include "support/terminal.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace host {
namespace {

constexpr char kKeyCaption[] = "(KW) PGP Key Management";
constexpr char kReportCaption[] = "(KW) PGP Interface";
constexpr char kBusySign[] = "Please wait: PGP is running ...";

// The key dialog's frame on the screen: the caption's row and the frame's
// left column. The template is 319 x 134 dialog units: 80 x 17 cells.
struct Frame {
    int top = -1;
    int left = -1;
};

class Tty : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        m_terminal = std::make_unique<Terminal>(Root());
    }
    void TearDown() override
    {
        m_terminal.reset();
        HostTest::TearDown();
    }

    Terminal& Screen() { return *m_terminal; }
    void Run(const std::vector<std::string>& arguments, const std::vector<std::string>& pgp = {},
             Terminal::Input input = Terminal::Input::Terminal)
    {
        std::vector<std::string> argv = {PGPKW_BIN_DIR "/kwhost"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Screen().Start(argv, Environment(pgp), input);
    }

    // The bottom line of a frame `columns` wide, below the caption's row.
    // Waits until the whole frame is drawn: the caption, and the bottom line
    // `rows` - 1 below it, which curses writes last.
    Frame FrameOf(const std::string& caption, int columns, int rows)
    {
        std::string bottom = "+" + std::string(static_cast<std::size_t>(columns - 2), '-') + "+";
        Frame frame;
        Screen().WaitFor([&](const std::vector<std::string>& lines) {
            int captionRow = Find(lines, caption).first;
            int bottomRow = captionRow + rows - 1;
            if (captionRow < 0 || bottomRow >= static_cast<int>(lines.size()))
                return false;
            std::size_t left = lines[static_cast<std::size_t>(bottomRow)].find(bottom);
            if (left == std::string::npos)
                return false;
            frame = {captionRow, static_cast<int>(left)};
            return true;
        });
        EXPECT_GE(frame.top, 0) << caption << " with a frame bottom of " << columns << " columns " << rows - 1
                                << " rows below it is not on the screen";
        return frame;
    }
    Frame KeyDialog() { return FrameOf(kKeyCaption, 80, 17); }
    Frame Report() { return FrameOf(kReportCaption, 68, 15); }

    std::string At(const std::vector<std::string>& lines, int row, int column, std::size_t length)
    {
        if (row < 0 || row >= static_cast<int>(lines.size()) || column < 0)
            return {};
        const std::string& line = lines[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(column) < line.size() ? line.substr(static_cast<std::size_t>(column), length)
                                                              : std::string();
    }
    // The caret is placed after the drawing; give it the time to get there.
    void ExpectCursor(int row, int column, const char* where)
    {
        std::pair<int, int> expected(row, column);
        for (int i = 0; i < 100 && Screen().Cursor() != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(Screen().Cursor(), expected) << "the caret should be " << where;
    }
    // Where the caret goes once it leaves `from` (it is placed after the
    // drawing), or `from` when it stays there.
    std::pair<int, int> CursorAfterLeaving(std::pair<int, int> from)
    {
        for (int i = 0; i < 100 && Screen().Cursor() == from; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Screen().Cursor();
    }
    void ExpectExit(int status)
    {
        std::optional<int> exit = Screen().WaitForExit();
        ASSERT_TRUE(exit.has_value()) << "kwhost did not end";
        EXPECT_EQ(*exit, status);
    }

    // Whether `text` stands on the screen right behind the selection's blue
    // background (ESC [44m), with only other attribute changes in between.
    static bool ShownSelected(const std::string& attributes, const std::string& text)
    {
        for (std::size_t at = attributes.find(text); at != std::string::npos; at = attributes.find(text, at + 1)) {
            std::size_t end = at;
            while (end > 0 && attributes[end - 1] == 'm') {
                std::size_t start = attributes.rfind("\x1b[", end - 1);
                if (start == std::string::npos || attributes.find_first_not_of("0123456789;", start + 2) != end - 1)
                    break;
                if (attributes.compare(start, end - start, "\x1b[44m") == 0)
                    return true;
                end = start;
            }
        }
        return false;
    }

    std::string MailWithKey(const std::string& block)
    {
        return WriteWork("mail.txt", "Hello, my key:\n-----BEGIN PGP PUBLIC KEY BLOCK-----\n" + block +
                                         "-----END PGP PUBLIC KEY BLOCK-----\nBye\n");
    }

private:
    std::unique_ptr<Terminal> m_terminal;
};

TEST_F(Tty, TheKeyDialogStandsOnTheGridWithTheCaretAtTheStartOfTheBlock)
{
    Run({"keys", MailWithKey("\nmDMEZ0key\n=abcd\n")});
    Frame frame = KeyDialog();
    std::vector<std::string> lines = Screen().Lines();
    // Dialog units / (4, 8): the box at (4, 8), the buttons at y 112 and x
    // 20, 108 and 248, each 64 wide (16 cells).
    EXPECT_EQ(At(lines, frame.top + 1, frame.left + 2, 36), "-----BEGIN PGP PUBLIC KEY BLOCK-----");
    EXPECT_EQ(At(lines, frame.top + 3, frame.left + 2, 9), "mDMEZ0key");
    EXPECT_EQ(At(lines, frame.top + 14, frame.left + 5, 16), "[Check for Key ]");
    EXPECT_EQ(At(lines, frame.top + 14, frame.left + 27, 16), "Add Key to Ring ");
    EXPECT_EQ(At(lines, frame.top + 14, frame.left + 62, 16), "[    Close     ]");
    ExpectCursor(frame.top + 1, frame.left + 2, "at the start of the box (EM_SETSEL 0, 0)");
    // "&Check for Key" is disabled (dim), "&Add Key to Ring" is not.
    std::string attributes = Screen().ScreenWithAttributes();
    EXPECT_NE(attributes.find("\x1b[2m[Check for Key ]"), std::string::npos) << attributes;
    EXPECT_EQ(attributes.find("\x1b[2mAdd Key"), std::string::npos) << attributes;

    Screen().Press("Escape");
    ExpectExit(0);
    // The terminal is given back as it was: no dialog stays on it.
    EXPECT_FALSE(ScreenHolds(Screen().Lines(), kKeyCaption));
    EXPECT_TRUE(PgpRuns().empty());
}

// A terminal that grows gets the dialog drawn anew, centred on its new size,
// without waiting for a key.
TEST_F(Tty, ANewTerminalSizeRedrawsTheDialogAtOnce)
{
    Run({"keys", MailWithKey("mDMEZ0key\n")});
    Frame before = KeyDialog();
    EXPECT_EQ(before.left, 0);
    Screen().Resize(100, 30);
    const std::string bottom = "+" + std::string(78, '-') + "+";
    std::vector<std::string> lines =
        Screen().WaitFor([&](const std::vector<std::string>& screen) { return Find(screen, bottom).second == 10; });
    EXPECT_EQ(Find(lines, bottom).second, 10) << "the dialog is not centred on 100 columns";
    EXPECT_EQ(Find(lines, kKeyCaption).first, Find(lines, bottom).first - 16);
    Screen().Press("Escape");
    ExpectExit(0);
}

TEST_F(Tty, TypingEnablesTheButtonsAndTabGoesThroughTheTabStopsInOrder)
{
    Run({"keys", WriteWork("mail.txt", "No key here.\n")});
    Frame frame = KeyDialog();
    ExpectCursor(frame.top + 1, frame.left + 2, "in the empty box");
    EXPECT_NE(Screen().ScreenWithAttributes().find("\x1b[2mAdd Key to Ring"), std::string::npos);

    Screen().Type("carol");
    std::vector<std::string> lines = Screen().WaitFor([&](const std::vector<std::string>& screen) {
        return At(screen, frame.top + 1, frame.left + 2, 5) == "carol";
    });
    EXPECT_EQ(At(lines, frame.top + 1, frame.left + 2, 5), "carol");
    ExpectCursor(frame.top + 1, frame.left + 7, "behind the typed text");
    std::string attributes = Screen().ScreenWithAttributes();
    EXPECT_EQ(attributes.find("\x1b[2m[Check for Key ]"), std::string::npos) << "Check still disabled";
    EXPECT_EQ(attributes.find("\x1b[2mAdd Key to Ring"), std::string::npos) << "Add still disabled";

    struct Stop {
        const char* key;
        int row;
        int column;
        const char* where;
    };
    for (const Stop& stop : {Stop{"Tab", frame.top + 14, frame.left + 6, "on Check for Key"},
                             Stop{"Tab", frame.top + 14, frame.left + 27, "on Add Key to Ring"},
                             Stop{"Tab", frame.top + 14, frame.left + 67, "on Close"},
                             Stop{"Tab", frame.top + 1, frame.left + 7, "back in the box"},
                             Stop{"BTab", frame.top + 14, frame.left + 67, "back on Close"}}) {
        Screen().Press(stop.key);
        Screen().WaitFor([&](const std::vector<std::string>&) {
            return Screen().Cursor() == std::make_pair(stop.row, stop.column);
        });
        ExpectCursor(stop.row, stop.column, stop.where);
    }
    // Enter on the focused Close button ends the dialog.
    Screen().Press("Enter");
    ExpectExit(0);
    EXPECT_TRUE(PgpRuns().empty());
}

TEST_F(Tty, AClickByKeyRunsPgpUnderTheBusySignThenTheReportBeeps)
{
    Run({"keys", WriteWork("mail.txt", "No key here.\n")},
        {"FAKEPGP_STDOUT=pub   Carol Test <carol@example.org>\\n", "FAKEPGP_SLEEP_MS=800"});
    Frame frame = KeyDialog();
    Screen().Type("carol");
    Screen().WaitFor([&](const std::vector<std::string>& screen) {
        return At(screen, frame.top + 1, frame.left + 2, 5) == "carol";
    });
    Screen().Press("M-c");  // Alt+C: "&Check for Key"
    std::vector<std::string> busy = Screen().WaitForText(kBusySign);
    EXPECT_EQ(Find(busy, kBusySign).first, Terminal::kRows - 1) << "the busy sign stands on the last line";

    Frame report = Report();
    std::vector<std::string> lines = Screen().WaitForText("pub   Carol Test");
    EXPECT_FALSE(ScreenHolds(lines, kBusySign));
    // The template: OK at (224, 8), the message at (48, 12), the box at (8, 32).
    EXPECT_EQ(At(lines, report.top + 1, report.left + 56, 10), "[   OK   ]");
    EXPECT_TRUE(At(lines, report.top + 1, report.left + 12, 43).find("Check Key Ring for Public Key") !=
                std::string::npos);
    EXPECT_EQ(At(lines, report.top + 4, report.left + 3, 16), "pub   Carol Test");
    ExpectCursor(report.top + 1, report.left + 60, "on the focused OK button");
    // tmux notes the bell through a hook of its own, a moment later.
    Screen().WaitFor([&](const std::vector<std::string>&) { return Screen().Bells() >= 1; });
    EXPECT_GE(Screen().Bells(), 1) << "the report's MessageBeep rings the terminal bell";

    Screen().Press("Enter");
    lines =
        Screen().WaitFor([](const std::vector<std::string>& screen) { return !ScreenHolds(screen, kReportCaption); });
    EXPECT_TRUE(ScreenHolds(lines, kKeyCaption));
    Screen().Press("Escape");
    ExpectExit(0);
    ASSERT_EQ(PgpRuns().size(), 1u);
    EXPECT_EQ(PgpRuns().front().arguments, (std::vector<std::string>{"+bat", "-kc", "carol"}));
}

// keys --add clicks for the user; PGP's answer is the user's to read, and
// once the report is closed kwhost closes the key dialog itself.
TEST_F(Tty, AddLeavesTheReportToTheUserThenClosesTheKeyDialog)
{
    Run({"keys", MailWithKey("mDMEZ0key\n"), "--add"}, {"FAKEPGP_STDOUT=1 key added\\n"});
    Frame report = Report();
    std::vector<std::string> lines = Screen().WaitForText("1 key added");
    EXPECT_TRUE(At(lines, report.top + 1, report.left + 12, 43).find("Add Public Key to Key Ring") !=
                std::string::npos);
    EXPECT_TRUE(ScreenHolds(lines, kKeyCaption)) << "the key dialog stands behind the report";
    // The report waits for the user: a key still reaches it (Tab takes the
    // focus from OK into the text), and it stays on show after that.
    const std::pair<int, int> onOk(report.top + 1, report.left + 60);
    ExpectCursor(onOk.first, onOk.second, "on the focused OK button");
    Screen().Press("Tab");
    EXPECT_NE(CursorAfterLeaving(onOk), onOk) << "Tab did not reach the report";
    EXPECT_TRUE(ScreenHolds(Screen().Lines(), kReportCaption)) << "the report waits for the user";
    Screen().Press("Enter");
    ExpectExit(0);
    ASSERT_EQ(PgpRuns().size(), 1u);
    EXPECT_EQ(PgpRuns().front().arguments[1], "-ka");
}

TEST_F(Tty, ALongBlockWrapsAtTheBoxWidthAndScrollsWithTheCaret)
{
    // Lines 0 .. 17 of the block: the BEGIN line, a line of 100 characters
    // without blanks (75 + 25 on the grid), then "line 2" .. "line 16".
    std::string block = std::string(100, 'A') + "\n";
    for (int i = 2; i <= 16; ++i)
        block += "line " + std::to_string(i) + "\n";
    Run({"keys", MailWithKey(block)});
    Frame frame = KeyDialog();
    std::vector<std::string> lines = Screen().Lines();
    EXPECT_EQ(At(lines, frame.top + 2, frame.left + 2, 76), std::string(75, 'A') + " ");
    EXPECT_EQ(At(lines, frame.top + 3, frame.left + 2, 26), std::string(25, 'A') + " ");
    EXPECT_EQ(At(lines, frame.top + 4, frame.left + 2, 6), "line 2");
    // The scroll bar in the box's last column, the thumb at the top.
    EXPECT_EQ(At(lines, frame.top + 1, frame.left + 78, 1), "^");
    EXPECT_EQ(At(lines, frame.top + 2, frame.left + 78, 1), "#");
    EXPECT_EQ(At(lines, frame.top + 11, frame.left + 78, 1), "v");

    // Down to wrapped line 14 ("line 13"): 11 lines show, so lines 4 .. 14.
    for (int i = 0; i < 14; ++i)
        Screen().Press("Down");
    lines = Screen().WaitFor([&](const std::vector<std::string>& screen) {
        return At(screen, frame.top + 1, frame.left + 2, 6) == "line 3";
    });
    EXPECT_EQ(At(lines, frame.top + 1, frame.left + 2, 6), "line 3");
    EXPECT_EQ(At(lines, frame.top + 11, frame.left + 2, 7), "line 13");
    ExpectCursor(frame.top + 11, frame.left + 2, "on the last visible line");
    EXPECT_NE(At(lines, frame.top + 2, frame.left + 78, 1), "#") << "the thumb moved down";
    Screen().Press("Escape");
    ExpectExit(0);
}

TEST_F(Tty, TheReportOpensOnTheLastLinesWithAllOfItSelected)
{
    std::string messages;
    for (int i = 1; i <= 12; ++i)
        messages += "message " + std::to_string(i) + "\\n";
    Run({"encrypt", WriteWork("plain.txt", "Hello.\n"), Work("out.asc"), "--to", "alice"},
        {"FAKEPGP_STDERR=" + messages, "FAKEPGP_EXIT=1"});
    Frame report = Report();
    std::vector<std::string> lines = Screen().WaitForText("message 12");
    // 8 of the 12 lines fit: 5 .. 12, scrolled to the caret at the end.
    EXPECT_EQ(At(lines, report.top + 4, report.left + 3, 9), "message 5");
    EXPECT_EQ(At(lines, report.top + 11, report.left + 3, 10), "message 12");
    EXPECT_FALSE(ScreenHolds(lines, "message 4"));
    // Everything is selected: the first and the last line shown both stand
    // in the selection's colours (white on blue).
    std::string attributes = Screen().ScreenWithAttributes();
    for (const char* text : {"message 5", "message 12"})
        EXPECT_TRUE(ShownSelected(attributes, text)) << text << " is not shown selected";
    Screen().Press("Escape");
    ExpectExit(1);
    EXPECT_FALSE(FileExists(Work("out.asc")));
}

// The message is wider than its static on the terminal's grid: it wraps onto
// the static's second, half-covered row, and none of it is lost.
TEST_F(Tty, TheReportShowsAMessageThatWrapsWhole)
{
    Run({"encrypt", WriteWork("plain.txt", "Hello.\n"), Work("out.asc"), "--to", "nobody"},
        {"FAKEPGP_STDERR=gpg: nobody: skipped: No public key\\n", "FAKEPGP_EXIT=2"});
    Frame report = Report();
    std::vector<std::string> lines = Screen().WaitForText("skipped");
    std::string message;
    for (int row : {report.top + 1, report.top + 2}) {
        std::string part = At(lines, row, report.left + 12, 43);
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        message += (message.empty() || part.empty() ? "" : " ") + part;
    }
    EXPECT_EQ(message, "Encryption failed!  (Empty file will be sent.)");
    Screen().Press("Enter");
    ExpectExit(1);
}

TEST_F(Tty, TheCaptionStandsInTheFramesTopEdge)
{
    Run({"keys", MailWithKey("mDMEZ0key\n")});
    Frame frame = KeyDialog();
    std::vector<std::string> lines = Screen().Lines();
    const std::string top = At(lines, frame.top, frame.left, 80);
    const std::string title = std::string(" ") + kKeyCaption + " ";
    const std::size_t edge = (80 - title.size()) / 2;
    EXPECT_EQ(top, "+" + std::string(edge - 1, '-') + title + std::string(80 - edge - title.size() - 1, '-') + "+");
    Screen().Press("Escape");
    ExpectExit(0);
}

// A dialog larger than the terminal is not cut off: the terminal says so
// until it is large enough, and the dialog is there again, still running.
TEST_F(Tty, ATerminalTooSmallForTheDialogSaysSo)
{
    Run({"keys", MailWithKey("mDMEZ0key\n")});
    KeyDialog();
    Screen().Resize(60, 12);
    std::vector<std::string> lines = Screen().WaitForText("too small");
    EXPECT_TRUE(ScreenHolds(lines, "The terminal is too small for this dialog.")) << Screen().Lines().size();
    EXPECT_TRUE(ScreenHolds(lines, "It needs 80 x 17, it has 60 x 12: please make it larger."));
    EXPECT_FALSE(ScreenHolds(lines, "Close"));
    Screen().Resize(80, 24);
    KeyDialog();
    Screen().Press("Escape");
    ExpectExit(0);
}

// Under a UTF-8 locale text shows as UTF-8 characters: PGP's messages in the
// report (which the library has cleaned), and a path in a box (which it has
// not), whose byte that is no UTF-8 and whose control character show
// escaped, so the terminal gets no stray byte and no escape sequence.
TEST_F(Tty, UnderAUtf8LocaleTextShowsAsCharactersAndBadBytesEscaped)
{
    Run({"encrypt", WriteWork("plain.txt", "Hello.\n"), Work("out.asc"), "--to", "J\xC3\xBCrgen"},
        {"LANG=C.UTF-8", "FAKEPGP_STDERR=gpg: J\xC3\xBCrgen: skipped\n", "FAKEPGP_EXIT=2"});
    Report();
    std::vector<std::string> lines = Screen().WaitForText("skipped");
    EXPECT_TRUE(ScreenHolds(lines, "gpg: J\xC3\xBCrgen: skipped")) << ::testing::PrintToString(lines);
    Screen().Press("Enter");
    ExpectExit(1);

    Run({"destroy", Work("J\xC3\xBC\xFF\x1B[2J")}, {"LANG=C.UTF-8"});
    lines = Screen().WaitForText("[  OK  ]");
    EXPECT_TRUE(ScreenHolds(lines, "/J\xC3\xBC\\xFF\\x1B[2J:")) << ::testing::PrintToString(lines);
    Screen().Press("Enter");
    ExpectExit(1);
}

TEST_F(Tty, AMessageBoxShowsCaptionIconWrappedTextAndOk)
{
    Run({"destroy", Work("none.txt")});
    std::vector<std::string> lines = Screen().WaitForText("[  OK  ]");
    auto [captionRow, captionColumn] = Find(lines, "PGP Interface");
    auto [textRow, iconColumn] = Find(lines, "(!)");
    ASSERT_GE(captionRow, 0);
    ASSERT_GE(textRow, 0);
    EXPECT_EQ(textRow, captionRow + 2);
    // The text beside the icon, wrapped at a blank onto as many lines as it
    // takes (at most 60 characters each).
    std::string text;
    int row = textRow;
    for (; row < static_cast<int>(lines.size()); ++row) {
        std::string line = At(lines, row, iconColumn + 5, 61);
        line.erase(line.find_last_not_of(" |") + 1);
        if (line.empty())
            break;
        EXPECT_LE(line.size(), 60u) << line;
        text += (text.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(text, Work("none.txt") + ": No such file or directory");
    auto [buttonRow, buttonColumn] = Find(lines, "[  OK  ]");
    EXPECT_EQ(buttonRow, row + 1);
    ExpectCursor(buttonRow, buttonColumn + 3, "on the OK button");
    Screen().Press("Enter");
    ExpectExit(1);
}

TEST_F(Tty, TheBusySignShowsWhilePgpRunsWithNothingElseOnShow)
{
    Run({"encrypt", WriteWork("plain.txt", "Hello.\n"), Work("out.asc"), "--to", "alice"},
        {"FAKEPGP_COPY_STDIN=1", "FAKEPGP_SLEEP_MS=800"});
    EXPECT_TRUE(ScreenHolds(Screen().WaitForText(kBusySign), kBusySign));
    ExpectExit(0);
    EXPECT_FALSE(ScreenHolds(Screen().Lines(), kBusySign)) << "the busy sign is gone afterwards";
}

// The busy line names the key that stops PGP, and the key does: the run
// ends by SIGINT (130 for the shell), nothing claimed, nothing left in TEMP.
TEST_F(Tty, CtrlCStopsPgpAsTheBusySignSays)
{
    Run({"encrypt", WriteWork("plain.txt", "Hello.\n"), Work("out.asc"), "--to", "alice"}, {"FAKEPGP_SLEEP_MS=600000"});
    std::vector<std::string> lines = Screen().WaitForText(kBusySign);
    EXPECT_TRUE(ScreenHolds(lines, "Please wait: PGP is running ...  (Ctrl-C stops it)"));
    Screen().WaitFor([&](const std::vector<std::string>&) { return PgpRuns().size() == 1; });
    ASSERT_EQ(PgpRuns().size(), 1u);
    Screen().Press("C-c");
    ExpectExit(130);
    EXPECT_TRUE(ScreenHolds(Screen().Lines(), "kwhost: the run was stopped by SIGINT"));
    EXPECT_FALSE(FileExists(Work("out.asc")));
}

TEST_F(Tty, ThePassphraseIsAskedForWithoutEcho)
{
    Run({"sign", WriteWork("plain.txt", "Hello.\n"), Work("signed.asc")});
    EXPECT_TRUE(ScreenHolds(Screen().WaitForText("Pass phrase:"), "Pass phrase:"));
    Screen().Type("typed in secret");
    Screen().Press("Enter");
    ExpectExit(0);
    EXPECT_FALSE(ScreenHolds(Screen().Lines(), "typed in secret"));
    ASSERT_EQ(PgpRuns().size(), 1u);
    EXPECT_EQ(PgpRuns().front().passFd, "typed in secret");
}

// Ctrl-Z at the prompt, then the continue: the terminal had its echo back
// while stopped, the prompt comes anew with the echo off again, and what was
// typed before the stop is not part of the pass phrase.
TEST_F(Tty, ThePassphrasePromptAsksAnewAfterAStop)
{
    Run({"sign", WriteWork("plain.txt", "Hello.\n"), Work("signed.asc")}, {}, Terminal::Input::Job);
    Screen().WaitForText("Pass phrase:");
    Screen().Type("typed before");
    Screen().Press("C-z");
    Screen().WaitFor([&](const std::vector<std::string>&) { return Screen().JobStopped(); });
    ASSERT_TRUE(Screen().JobStopped()) << "Ctrl-Z did not stop kwhost";
    Screen().ContinueJob();
    std::vector<std::string> lines = Screen().WaitFor([](const std::vector<std::string>& screen) {
        return std::count_if(screen.begin(), screen.end(),
                             [](const std::string& line) { return Contains(line, "Pass phrase:"); }) == 2;
    });
    Screen().Type("typed after");
    Screen().Press("Enter");
    ExpectExit(0);
    lines = Screen().Lines();
    EXPECT_FALSE(ScreenHolds(lines, "typed before"));
    EXPECT_FALSE(ScreenHolds(lines, "typed after")) << "the pass phrase was echoed after the continue";
    ASSERT_EQ(PgpRuns().size(), 1u);
    EXPECT_EQ(PgpRuns().front().passFd, "typed after");
}

TEST_F(Tty, WithoutATerminalOnStandardInputTheUiIsHeadless)
{
    Run({"keys", MailWithKey("mDMEZ0key\n")}, {}, Terminal::Input::DevNull);
    ExpectExit(0);
    // The headless form stays on the screen: the caption, then the box's
    // lines indented by two blanks.
    std::vector<std::string> lines = Screen().Lines();
    auto [row, column] = Find(lines, kKeyCaption);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(At(lines, row + 1, 0, 38), "  -----BEGIN PGP PUBLIC KEY BLOCK-----");
}

TEST_F(Tty, ATerminalThatCursesDoesNotKnowGetsTheHeadlessForm)
{
    Run({"destroy", Work("none.txt")}, {"TERM=no-such-terminal"});
    ExpectExit(1);
    std::vector<std::string> lines = Screen().Lines();
    EXPECT_TRUE(ScreenHolds(lines, "the terminal UI cannot use this terminal; using the headless UI"));
    EXPECT_EQ(Find(lines, "PGP Interface: ").second, 0);
}

// An installation that lost libwin16tty.so: kwhost and its peers copied to a
// folder of their own without it.
TEST_F(Tty, WithoutTheTerminalUisSharedObjectTheHeadlessFormServesAndSaysWhy)
{
    const std::string bare = Root() + "/bare";
    std::filesystem::create_directory(bare);
    for (const char* file : {"kwhost", "libwin16.so", "libpgpkw.so", "pgpkwdos", "PGPKW.INI"})
        std::filesystem::copy_file(std::string(PGPKW_BIN_DIR) + "/" + file, bare + "/" + file);
    Screen().Start({bare + "/kwhost", "destroy", Work("none.txt")}, Environment());
    ExpectExit(1);
    std::vector<std::string> lines = Screen().Lines();
    EXPECT_EQ(Find(lines, "kwhost: the terminal UI cannot be loaded (").second, 0) << ::testing::PrintToString(lines);
    // The message names the missing file; it wraps on the 80 columns, and the
    // path has no blank that the screen's line ends could drop.
    std::string joined;
    for (const std::string& line : lines)
        joined += line;
    EXPECT_TRUE(Contains(joined, bare + "/libwin16tty.so")) << joined;
    EXPECT_EQ(Find(lines, "PGP Interface: ").second, 0);
}

class TtyWithoutTerminal : public HostTest {};

TEST_F(TtyWithoutTerminal, AskedForItFallsBackToHeadlessAndSaysSo)
{
    ProcessResult run = Kwhost({"--ui", "tty", "destroy", Work("none.txt")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.err, "the terminal UI needs a terminal on standard input and standard error")) << run.err;
    EXPECT_TRUE(Contains(run.err, "PGP Interface: " + Work("none.txt") + ": No such file or directory")) << run.err;
}

}  // namespace
}  // namespace host
