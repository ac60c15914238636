// KEY_MANAGEMENT as a user meets it: the key block found in the message, the
// buttons while the user types, and the two PGP commands with their reports,
// through the real launcher and the stand-in PGP.
#include "pgpkw/exports.h"
#include "pgpkw/keydialog.h"
#include "library/support/file_faults.h"
#include "library/support/operations_fixture.h"
#include "win16/testctl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pgpkw::test {
namespace {

namespace fs = std::filesystem;

constexpr char kBegin[] = "-----BEGIN PGP PUBLIC KEY BLOCK-----";
constexpr char kEnd[] = "-----END PGP PUBLIC KEY BLOCK-----";

std::string KeyBlock(const std::string& lineEnd, const std::string& body = "mQCNAi+4nKQAAAEEAM5vXk")
{
    return kBegin + lineEnd + "Version: 2.6.3i" + lineEnd + lineEnd + body + lineEnd + "=Fj3X" + lineEnd + kEnd +
           lineEnd;
}

// CR LF line ends and no line end at the very end: a text as the box holds it.
std::string AsBoxText(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// What the dialog shows when it opens.
struct KeyDialogView {
    std::string caption;
    std::string text;
    bool addEnabled = false;
    bool checkEnabled = false;
    std::pair<int, int> selection;
    int firstVisibleLine = -1;
    RECT rect{};
};

class KeyManagementTest : public OperationsFixture {
protected:
    // Opens the dialog over the message; `act` runs while it is open, then
    // the dialog is closed with Close unless `act` ended it.
    std::int16_t Manage(const char* path, const std::function<void(win16::DialogDriver&)>& act)
    {
        win16::QueueDialogHandler([act](win16::DialogDriver& dialog) {
            act(dialog);
            if (dialog.Running())
                dialog.Click(IDCANCEL);
        });
        return KEY_MANAGEMENT(path);
    }

    KeyDialogView Open(const char* path)
    {
        KeyDialogView view;
        EXPECT_EQ(Manage(path,
                         [&view](win16::DialogDriver& dialog) {
                             view.caption = dialog.Caption();
                             view.text = dialog.Text(kKeyText);
                             view.addEnabled = dialog.Enabled(kKeyAddButton);
                             view.checkEnabled = dialog.Enabled(kKeyCheckButton);
                             view.selection = dialog.Selection(kKeyText);
                             view.firstVisibleLine = dialog.FirstVisibleLine(kKeyText);
                             view.rect = dialog.WindowRect();
                         }),
                  0);
        return view;
    }

    std::string Message(const std::string& contents)
    {
        std::string path = WorkDir() + "/message.txt";
        WriteFile(path, contents);
        return path;
    }
};

// Everything from the first BEGIN line through the END line behind it.
TEST_F(KeyManagementTest, FindsTheFirstKeyBlockOfTheMessage)
{
    struct Case {
        const char* name;
        std::string message;
        std::string box;
    };
    std::string manySignatures;
    for (int i = 0; i < 800; ++i)
        manySignatures += "iQCVAwUQMYf1rDaHcfUBAQHrZAP/Vd2rS6kQn4t0zQ2mM1x8p" + std::to_string(i) + "\n";
    const std::string bigBlock = KeyBlock("\n", manySignatures);
    const Case cases[] = {
        {"one block, LF", "Hi Bob,\nmy key:\n\n" + KeyBlock("\n") + "\nAlice\n", AsBoxText(KeyBlock("\n"))},
        {"one block, CR LF", "Hi Bob,\r\n" + KeyBlock("\r\n") + "Alice\r\n", AsBoxText(KeyBlock("\r\n"))},
        {"two blocks: the first", "a\n" + KeyBlock("\n", "FIRST") + "b\n" + KeyBlock("\n", "SECOND"),
         AsBoxText(KeyBlock("\n", "FIRST"))},
        {"no END line: to the end of the file", "a\n" + std::string(kBegin) + "\nmQCNAi\nrest of it\n",
         AsBoxText(std::string(kBegin) + "\nmQCNAi\nrest of it\n")},
        {"a key block of more than 32 KB", "x\n" + bigBlock + "y\n", AsBoxText(bigBlock)},
    };
    ASSERT_GT(bigBlock.size(), 40000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        std::string path = Message(c.message);
        KeyDialogView view = Open(path.c_str());
        EXPECT_EQ(view.caption, "(KW) PGP Key Management");
        EXPECT_EQ(view.text, c.box);
        EXPECT_TRUE(view.addEnabled);
        EXPECT_FALSE(view.checkEnabled);
        // The caret at the start, nothing selected, the first lines in view.
        EXPECT_EQ(view.selection, std::make_pair(0, 0));
        EXPECT_EQ(view.firstVisibleLine, 0);
        EXPECT_TRUE(win16::ShownBoxes().empty());
        ASSERT_EQ(win16::ShownDialogs().size(), 1u);
        EXPECT_EQ(win16::ShownDialogs()[0].templateId, kKeyDialog);
        EXPECT_EQ(win16::ShownDialogs()[0].owner, HostWindow());
    }
}

// A block of up to 1 MiB loads whole; a larger one is refused with a box and
// the dialog opens empty, as without a block.
TEST_F(KeyManagementTest, KeyBlockOver1MiBIsRefused)
{
    const std::size_t limit = 1024 * 1024;
    const std::string frame = KeyBlock("\n", "");
    const std::string line(63, 'm');
    std::string body;
    while (body.size() + frame.size() + line.size() + 1 <= limit)
        body += line + "\n";
    body += std::string(limit - frame.size() - body.size(), 'q');
    const std::string fits = KeyBlock("\n", body);
    ASSERT_EQ(fits.size(), limit);
    const std::string tooLarge = KeyBlock("\n", body + "q");

    win16::ClearUiRecords();
    KeyDialogView view = Open(Message("x\n" + fits + "y\n").c_str());
    EXPECT_EQ(view.text, AsBoxText(fits));
    EXPECT_TRUE(view.addEnabled);
    EXPECT_TRUE(win16::ShownBoxes().empty());

    win16::ClearUiRecords();
    view = Open(Message("x\n" + tooLarge + "y\n").c_str());
    EXPECT_EQ(view.text, "");
    EXPECT_FALSE(view.addEnabled);
    EXPECT_FALSE(view.checkEnabled);
    ExpectBoxes({{HostWindow(), "The public key block is larger than 1 MiB; it was not loaded!", "PGP Interface",
                  MB_OK | MB_ICONEXCLAMATION}});
}

TEST_F(KeyManagementTest, WithoutAKeyBlockTheBoxIsEmpty)
{
    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"no block", "Just a letter.\nNo key here.\n"},
        {"only an END line", std::string("text\n") + kEnd + "\n"},
        {"a BEGIN line without line end at the very end", std::string("text\n") + kBegin},
        {"empty message", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        std::string path = Message(c.message);
        KeyDialogView view = Open(path.c_str());
        EXPECT_EQ(view.text, "");
        EXPECT_FALSE(view.addEnabled);
        EXPECT_FALSE(view.checkEnabled);
        EXPECT_TRUE(win16::ShownBoxes().empty());
    }
}

TEST_F(KeyManagementTest, MessageThatDoesNotOpenIsReportedAndTheDialogOpensEmpty)
{
    struct Case {
        const char* name;
        std::optional<std::string> path;
        std::string warning;
    };
    const std::string missing = WorkDir() + "/gone.txt";
    const Case cases[] = {
        {"missing file", missing, missing + ": No such file or directory\n"},
        // The empty name fails the same way; the warning holds the error alone.
        {"null path", std::nullopt, "No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        KeyDialogView view = Open(c.path ? c.path->c_str() : nullptr);
        EXPECT_EQ(view.text, "");
        EXPECT_FALSE(view.addEnabled);
        EXPECT_FALSE(view.checkEnabled);
        ASSERT_EQ(win16::ShownBoxes().size(), 1u);
        EXPECT_EQ(win16::ShownBoxes()[0].text, c.warning);
        EXPECT_EQ(win16::ShownBoxes()[0].owner, HostWindow());
        EXPECT_EQ(win16::ShownBoxes()[0].style, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(win16::ShownDialogs().size(), 1u);
    }
}

// A message whose positions cannot be told (a FIFO) is a file that cannot be
// read: its error is shown and the dialog opens empty.
TEST_F(KeyManagementTest, MessageWithoutPositionsIsReportedAndTheDialogOpensEmpty)
{
    const std::string path = WorkDir() + "/message.fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Held open for writing, so that the library's open does not wait; the
    // block's END line ends the search before the end of the data.
    int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string message = "Hi\n" + KeyBlock("\n");
    ASSERT_EQ(::write(writer, message.data(), message.size()), static_cast<ssize_t>(message.size()));

    win16::ClearUiRecords();
    KeyDialogView view = Open(path.c_str());
    ::close(writer);
    EXPECT_EQ(view.text, "");
    EXPECT_FALSE(view.addEnabled);
    ExpectBoxes({{HostWindow(), path + ": Illegal seek\n", "PGP Interface", MB_OK | MB_ICONEXCLAMATION}});
}

// "&Check for Key" only for a user ID on one line; "&Add Key to Ring" for any
// text. The steps follow each other in one box, as a user types.
TEST_F(KeyManagementTest, ButtonsFollowWhatTheUserTypes)
{
    struct Step {
        const char* name;
        std::function<void(win16::DialogDriver&)> act;
        bool add;
        bool check;
    };
    const Step steps[] = {
        {"emptied", [](win16::DialogDriver& d) { d.Clear(kKeyText); }, false, false},
        {"one character", [](win16::DialogDriver& d) { d.Type(kKeyText, "a"); }, true, true},
        {"a user ID with blanks", [](win16::DialogDriver& d) { d.Type(kKeyText, "lice Smith <as@example.org>"); }, true,
         true},
        {"a line break", [](win16::DialogDriver& d) { d.Type(kKeyText, "\n"); }, true, false},
        {"the break taken back", [](win16::DialogDriver& d) { d.Type(kKeyText, "\b"); }, true, true},
        {"a full line",
         [](win16::DialogDriver& d) {
             d.Clear(kKeyText);
             d.Type(kKeyText, std::string(75, 'u'));
         },
         true, true},
        {"one more wraps onto a second line", [](win16::DialogDriver& d) { d.Type(kKeyText, "u"); }, true, false},
        {"91 characters", [](win16::DialogDriver& d) { d.Type(kKeyText, std::string(15, 'u')); }, true, false},
        {"emptied again", [](win16::DialogDriver& d) { d.Clear(kKeyText); }, false, false},
    };
    std::string path = Message(KeyBlock("\n"));
    Manage(path.c_str(), [&steps](win16::DialogDriver& dialog) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.act(dialog);
            EXPECT_EQ(dialog.Enabled(kKeyAddButton), step.add);
            EXPECT_EQ(dialog.Enabled(kKeyCheckButton), step.check);
        }
    });
}

// The box here wraps before 90 characters, so the length limit is seen with
// the change notice of a wider edit window: its length counts, the key box's
// line count (one line) too.
TEST_F(KeyManagementTest, CheckNeedsAtMost90Characters)
{
    std::string path = Message("");
    Manage(path.c_str(), [](win16::DialogDriver& dialog) {
        dialog.Type(kKeyText, "id");
        HWND wide = CreateWindow("edit", "", WS_POPUP | ES_MULTILINE, 0, 0, 2000, 40, 0, 0, 0, nullptr);
        ASSERT_NE(wide, 0);
        for (int length : {90, 91, 89, 500}) {
            SCOPED_TRACE(length);
            SetWindowText(wide, std::string(static_cast<std::size_t>(length), 'w').c_str());
            SendMessage(dialog.Dialog(), WM_COMMAND, kKeyText, MAKELONG(wide, EN_CHANGE));
            EXPECT_TRUE(dialog.Enabled(kKeyAddButton));
            EXPECT_EQ(dialog.Enabled(kKeyCheckButton), length <= 90);
        }
        DestroyWindow(wide);
    });
}

TEST_F(KeyManagementTest, CheckForKeyAsksPgpForTheUserIdAndShowsItsAnswer)
{
    struct Case {
        const char* typed;
        std::string extraLine;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"Alice Smith", "\"Alice Smith\"", {"+bat", "-kc", "Alice Smith"}},
        {"0x1A2B3C4D", "0x1A2B3C4D", {"+bat", "-kc", "0x1A2B3C4D"}},
    };
    KeepJobFiles();
    PgpWritesOut(
        "Key ring: 'pubring.pgp'\nType bits/keyID    Date       User ID\npub  1024/1A2B3C4D 1996/05/01 Alice\n");
    PgpWritesErr("1 matching key found.\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        win16::ClearUiRecords();
        reports.clear();
        std::remove(TempPath("pgp/record").c_str());
        std::size_t jobsBefore = JobFiles().size();
        HWND keyDialog = 0;
        HWND focusAfter = 0;
        HWND keyBox = 0;
        std::string path = Message("");
        Manage(path.c_str(), [&](win16::DialogDriver& dialog) {
            keyDialog = dialog.Dialog();
            keyBox = dialog.Item(kKeyText);
            dialog.Type(kKeyText, c.typed);
            ExpectReport();
            dialog.Click(kKeyCheckButton);
            focusAfter = dialog.Focus();
        });

        EXPECT_EQ(OnlyRunArguments(), c.arguments);
        std::vector<std::vector<std::string>> jobs = JobFiles();
        ASSERT_EQ(jobs.size(), jobsBefore + 1);
        ASSERT_EQ(jobs.back().size(), 6u);
        EXPECT_EQ(jobs.back()[1], "+bat -kc");
        EXPECT_EQ(jobs.back()[2], "nul");
        EXPECT_EQ(jobs.back()[4], c.extraLine);
        // PGP's messages go into the report too: standard error is the result file.
        EXPECT_EQ(jobs.back()[5], jobs.back()[3]);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, "Check Key Ring for Public Key");
        EXPECT_EQ(reports[0].text, "Key ring: 'pubring.pgp'\r\nType bits/keyID    Date       User ID\r\npub  "
                                   "1024/1A2B3C4D 1996/05/01 Alice\r\n1 matching key found.");
        const std::vector<win16::DialogRecord>& dialogs = win16::ShownDialogs();
        ASSERT_EQ(dialogs.size(), 2u);
        EXPECT_EQ(dialogs[1].templateId, 103);
        EXPECT_EQ(dialogs[1].owner, keyDialog);
        EXPECT_EQ(focusAfter, keyBox);
    }
}

// The key file holds exactly the box's text, edits included, and PGP gets its
// path as it stands. The temporary names are those of the task: the result
// file first, then the key file.
TEST_F(KeyManagementTest, AddKeyToRingHandsPgpExactlyTheBoxsText)
{
    win16::test::SetCurrentTaskId(615);
    const std::string resultFile = TempPath("KW000615");
    const std::string keyFile = TempPath("KWa00615");
    env.Set("FAKEPGP_CAT_FILE", keyFile);
    KeepJobFiles();
    PgpWritesOut("Adding key ID 1A2B3C4D from file.\n1 new key(s)\n");

    std::string path = Message("Hello\n" + KeyBlock("\n") + "Bye\n");
    std::string boxText;
    HWND keyDialog = 0;
    HWND focusAfter = 0;
    HWND keyBox = 0;
    Manage(path.c_str(), [&](win16::DialogDriver& dialog) {
        keyDialog = dialog.Dialog();
        keyBox = dialog.Item(kKeyText);
        dialog.Type(kKeyText, "Comment: edited\n");
        boxText = dialog.Text(kKeyText);
        ExpectReport();
        dialog.Click(kKeyAddButton);
        focusAfter = dialog.Focus();
    });

    ASSERT_EQ(boxText, "Comment: edited\r\n" + AsBoxText(KeyBlock("\n")));
    std::vector<fakepgp::Record> runs = PgpRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"+bat", "-ka", keyFile}));
    EXPECT_EQ(runs[0].catFile, boxText);
    std::vector<std::vector<std::string>> jobs = JobFiles();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].size(), 6u);
    EXPECT_EQ(jobs[0][1], "+bat -ka");
    EXPECT_EQ(jobs[0][2], "nul");
    EXPECT_EQ(jobs[0][3], resultFile);
    EXPECT_EQ(jobs[0][4], keyFile);
    EXPECT_EQ(jobs[0][5], resultFile);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Add Public Key to Key Ring");
    EXPECT_EQ(reports[0].text, "Adding key ID 1A2B3C4D from file.\r\n1 new key(s)");
    ASSERT_EQ(win16::ShownDialogs().size(), 2u);
    EXPECT_EQ(win16::ShownDialogs()[1].owner, keyDialog);
    EXPECT_EQ(focusAfter, keyBox);
}

// The key file's path is one argument of PGP's also in a temp folder whose
// name holds a blank: cut at the blank, PGP 2 would add the keys of a file
// that anybody may have put at the first part ("/tmp/my" of "/tmp/my temp").
// A key file that is not written whole would hand PGP the front of the
// block: the keys without what stands behind them (a revocation, say). The
// file error, and PGP does not run.
TEST_F(KeyManagementTest, KeyFileThatCannotBeWrittenWholeRunsNoPgp)
{
    win16::test::SetCurrentTaskId(615);
    const std::string keyFile = TempPath("KWa00615");
    std::string signatures;
    for (int i = 0; i < 2000; ++i)
        signatures += "iQCVAwUQMYf1rDaHcfUBAQHrZAP/Vd2rS6kQn4t0zQ2mM1x8p" + std::to_string(i) + "\n";
    std::string path = Message(KeyBlock("\n", signatures));
    HWND focusAfter = 0;
    HWND keyBox = 0;
    Manage(path.c_str(), [&](win16::DialogDriver& dialog) {
        keyBox = dialog.Item(kKeyText);
        // The job file and the record fit, the key file does not.
        FileSizeLimit limit(32 * 1024);
        dialog.Click(kKeyAddButton);
        focusAfter = dialog.Focus();
    });
    EXPECT_TRUE(PgpRuns().empty()) << "PGP ran on the front of the key block";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{keyFile + ": " + std::strerror(EFBIG) + "\n"});
    EXPECT_EQ(win16::ShownDialogs().size(), 1u) << "a report was shown";
    EXPECT_EQ(focusAfter, keyBox);
}

TEST_F(KeyManagementTest, AKeyFileInATempFolderWithABlankIsOneArgument)
{
    const std::string spaced = TempPath("my temp");
    fs::create_directories(spaced);
    const std::string tempBefore = g_state.tempDirectory;
    std::strcpy(g_state.tempDirectory, spaced.c_str());
    std::string path = Message(KeyBlock("\n"));
    Manage(path.c_str(), [&](win16::DialogDriver& dialog) {
        ExpectReport();
        dialog.Click(kKeyAddButton);
    });
    std::strcpy(g_state.tempDirectory, tempBefore.c_str());
    std::vector<fakepgp::Record> runs = PgpRuns();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].arguments.size(), 3u) << ::testing::PrintToString(runs[0].arguments);
    EXPECT_EQ(runs[0].arguments[1], "-ka");
    EXPECT_EQ(runs[0].arguments[2].rfind(spaced + "/KW", 0), 0u) << runs[0].arguments[2];
    EXPECT_TRUE(fs::is_empty(spaced));
    fs::remove(spaced);
}

// Close, Escape and command 1 end the dialog; KEY_MANAGEMENT gives 0 always.
TEST_F(KeyManagementTest, ClosedByCloseEscapeAndCommandOne)
{
    struct Case {
        const char* name;
        std::function<void(win16::DialogDriver&)> act;
        bool ends;
    };
    const Case cases[] = {
        {"Close", [](win16::DialogDriver& d) { d.Click(IDCANCEL); }, true},
        {"Escape", [](win16::DialogDriver& d) { d.Key(VK_ESCAPE); }, true},
        {"command 1", [](win16::DialogDriver& d) { SendMessage(d.Dialog(), WM_COMMAND, IDOK, 0); }, true},
        {"command 1004", [](win16::DialogDriver& d) { SendMessage(d.Dialog(), WM_COMMAND, 1004, 0); }, false},
        // Enter is a new line in the box: there is no default button.
        {"Enter in the box", [](win16::DialogDriver& d) { d.Type(kKeyText, "\n"); }, false},
    };
    std::string path = Message(KeyBlock("\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> running;
        EXPECT_EQ(Manage(path.c_str(),
                         [&](win16::DialogDriver& dialog) {
                             c.act(dialog);
                             running = dialog.Running();
                         }),
                  0);
        EXPECT_EQ(running, !c.ends);
    }
    EXPECT_TRUE(PgpRuns().empty());
}

TEST_F(KeyManagementTest, DialogIsCentred)
{
    std::string path = Message("");
    KeyDialogView view = Open(path.c_str());
    int width = view.rect.right - view.rect.left;
    int height = view.rect.bottom - view.rect.top;
    ASSERT_GT(width, 0);
    EXPECT_EQ(view.rect.left, (640 - width) / 2);
    EXPECT_EQ(view.rect.top, (480 - height) / 2);
}

}  // namespace
}  // namespace pgpkw::test
