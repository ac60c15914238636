// Texts that would turn into more PGP arguments, a PGP option or more job
// lines are refused before anything runs: every operation with every field
// it puts into a job file, through the real launcher and the stand-in PGP.
// A refusal is one box, no job file, no PGP run and the call's failure.
#include "pgpkw/exports.h"
#include "pgpkw/keydialog.h"
#include "library/support/operations_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pgpkw::test {
namespace {

constexpr UINT kWarning = MB_OK | MB_ICONEXCLAMATION;

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::string CharacterBox(const std::string& field)
{
    return field + " may not contain a control character or a doublequote (\") character!";
}

std::string OptionBox(const std::string& field)
{
    return field + " may not begin with - or + (PGP would take it for an option)!";
}

std::string PathBox(const std::string& field)
{
    return field + " may not contain a control character!";
}

// What a stranger's mail could put into a user ID, and the box it gets.
struct Hostile {
    const char* name;
    const char* text;
    bool option;  // refused as an option rather than for its characters
};
const Hostile kHostileUserIds[] = {
    {"double quote", "alice\" -kr \"bob", false},
    {"tab", "alice\t-o\t/elsewhere", false},
    {"newline", "alice\n-o", false},
    {"CR", "alice\r-o", false},
    {"DEL", "alice\x7f", false},
    {"leading -", "-kr", true},
    {"leading +", "+batchmode", true},
};
// The same for a path: only control characters would cut a job line.
// (names inside the test's work folder).
const Hostile kHostilePaths[] = {
    {"tab", "in\tput", false},
    {"newline", "in\nput", false},
    {"CR", "in\rput", false},
    {"DEL", "in\x7fput", false},
};

class ArgumentCheckTest : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        if (HasFatalFailure())
            return;
        input = WorkDir() + "/message.txt";
        output = WorkDir() + "/message.asc";
        WriteFile(input, "-----BEGIN PGP MESSAGE-----\nhIwDf8nZ\n-----END PGP MESSAGE-----\n");
        KeepJobFiles();
    }

    // Runs `call`, which must fail with exactly the box `text` owned by
    // `owner` (the host window when 0) and with nothing run.
    void ExpectRefused(const std::function<std::int16_t()>& call, std::int16_t failure, const std::string& text,
                       HWND owner = 0)
    {
        win16::ClearUiRecords();
        std::remove(output.c_str());
        EXPECT_EQ(call(), failure);
        ExpectBoxes({{owner != 0 ? owner : HostWindow(), text, "PGP Interface", kWarning}});
        EXPECT_TRUE(PgpRuns().empty());
        EXPECT_TRUE(JobFiles().empty());
        EXPECT_FALSE(Exists(output)) << "an output was made";
        EXPECT_TRUE(win16::ShownDialogs().empty() || win16::ShownDialogs().back().templateId != 103)
            << "a report was shown";
    }

    // "&Check for Key" for `userId`, put into the box as it stands; the
    // command is sent whether or not the button is enabled for such a text.
    void CheckForKey(const std::string& userId, HWND& keyDialog)
    {
        std::string message = WorkDir() + "/empty.txt";
        WriteFile(message, "");
        win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
            keyDialog = dialog.Dialog();
            SetDlgItemText(dialog.Dialog(), kKeyText, userId.c_str());
            SendMessage(dialog.Dialog(), WM_COMMAND, kKeyCheckButton, 0);
            if (dialog.Running())
                dialog.Click(IDCANCEL);
        });
        KEY_MANAGEMENT(message.c_str());
    }

    std::string input;
    std::string output;
};

TEST_F(ArgumentCheckTest, UserIdsThatAreNoSingleArgumentAreRefused)
{
    for (const Hostile& hostile : kHostileUserIds) {
        SCOPED_TRACE(hostile.name);
        std::string recipientBox = hostile.option ? OptionBox("Recipient") : CharacterBox("Recipient");
        {
            SCOPED_TRACE("ENCRYPT_FILE recipients");
            ExpectRefused([&] { return ENCRYPT_FILE(input.c_str(), output.c_str(), hostile.text, nullptr, 0); }, 0,
                          recipientBox);
        }
        {
            SCOPED_TRACE("ENCRYPT_FILE preferred recipients");
            ExpectRefused([&] { return ENCRYPT_FILE(input.c_str(), output.c_str(), "alice", hostile.text, 0); }, 0,
                          recipientBox);
        }
        for (WORD flag : {0, 1}) {
            SCOPED_TRACE(flag != 0 ? "SIGN_FILE and encrypt" : "SIGN_FILE");
            ExpectRefused([&] { return SIGN_FILE(input.c_str(), output.c_str(), hostile.text, "words", flag); }, 0,
                          recipientBox);
        }
        {
            SCOPED_TRACE("Check for Key");
            win16::ClearUiRecords();
            HWND keyDialog = 0;
            CheckForKey(hostile.text, keyDialog);
            ExpectBoxes({{keyDialog, hostile.option ? OptionBox("User ID") : CharacterBox("User ID"), "PGP Interface",
                          kWarning}});
            EXPECT_TRUE(PgpRuns().empty());
            EXPECT_TRUE(JobFiles().empty());
            EXPECT_EQ(win16::ShownDialogs().size(), 1u) << "a report was shown";
        }
    }
}

// Only the text that is used counts: recipients that the preferred text
// replaces never reach PGP. A blank or a '-' inside a user ID is no option:
// the text is quoted whole.
TEST_F(ArgumentCheckTest, UserIdsThatAreOneArgumentReachPgp)
{
    struct Case {
        const char* recipients;
        const char* preferred;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"alice\" -kr \"bob", "carol", {"+bat", "-fea", "carol"}},
        {"Alice Smith -kr", nullptr, {"+bat", "-fea", "Alice Smith -kr"}},
        {"alice-smith+mail@example.org", nullptr, {"+bat", "-fea", "alice-smith+mail@example.org"}},
        {" -kr", nullptr, {"+bat", "-fea", " -kr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipients);
        std::remove(output.c_str());
        std::remove(TempPath("pgp/record").c_str());
        EXPECT_EQ(ENCRYPT_FILE(input.c_str(), output.c_str(), c.recipients, c.preferred, 0), 1);
        EXPECT_EQ(OnlyRunArguments(), c.arguments);
    }
    EXPECT_TRUE(win16::ShownBoxes().empty());
}

TEST_F(ArgumentCheckTest, PathsWithAControlCharacterAreRefused)
{
    char verdict[81] = {};
    for (const Hostile& hostile : kHostilePaths) {
        SCOPED_TRACE(hostile.name);
        const std::string badPath = WorkDir() + "/" + hostile.text;
        const char* bad = badPath.c_str();
        const std::string inputBox = PathBox("Input file name");
        const std::string outputBox = PathBox("Output file name");
        ExpectRefused([&] { return ENCRYPT_FILE(bad, output.c_str(), "alice", nullptr, 0); }, 0, inputBox);
        ExpectRefused([&] { return ENCRYPT_FILE(input.c_str(), bad, "alice", nullptr, 0); }, 0, outputBox);
        ExpectRefused([&] { return SIGN_FILE(bad, output.c_str(), "alice", "words", 0); }, 0, inputBox);
        ExpectRefused([&] { return SIGN_FILE(input.c_str(), bad, "alice", "words", 1); }, 0, outputBox);
        ExpectRefused([&] { return DECRYPT_FILE(bad, output.c_str(), "words"); }, 0, inputBox);
        ExpectRefused([&] { return DECRYPT_FILE(input.c_str(), bad, "words"); }, 0, outputBox);
        ExpectRefused([&] { return VERIFY_SIGNATURE(bad, verdict); }, 0, inputBox);
        EXPECT_FALSE(Exists(bad));
    }
}

// The paths that every job holds: the PGP program, and the temp directory of
// its capture and key files. The key file's path is PGP's argument, so a
// double quote in the temp directory is refused for "&Add Key to Ring" too.
TEST_F(ArgumentCheckTest, PgpPathAndTempDirectoryAreChecked)
{
    char verdict[81] = {};
    const std::string savedPgp = g_state.pgpPath;
    const std::string savedTemp = g_state.tempDirectory;
    const std::vector<std::pair<std::string, std::function<std::int16_t()>>> operations = {
        {"ENCRYPT_FILE", [&] { return ENCRYPT_FILE(input.c_str(), output.c_str(), "alice", nullptr, 0); }},
        {"SIGN_FILE", [&] { return SIGN_FILE(input.c_str(), output.c_str(), "alice", "words", 0); }},
        {"DECRYPT_FILE", [&] { return DECRYPT_FILE(input.c_str(), output.c_str(), "words"); }},
        {"VERIFY_SIGNATURE", [&] { return VERIFY_SIGNATURE(input.c_str(), verdict); }},
    };
    for (const Hostile& hostile : kHostilePaths) {
        SCOPED_TRACE(hostile.name);
        for (const auto& [name, call] : operations) {
            SCOPED_TRACE(name);
            const std::string badPath = WorkDir() + "/" + hostile.text;
            std::snprintf(g_state.pgpPath, sizeof g_state.pgpPath, "%s", badPath.c_str());
            ExpectRefused(call, 0, PathBox("PGP path"));
            std::snprintf(g_state.pgpPath, sizeof g_state.pgpPath, "%s", savedPgp.c_str());
            std::snprintf(g_state.tempDirectory, sizeof g_state.tempDirectory, "%s", badPath.c_str());
            ExpectRefused(call, 0, PathBox("TEMP directory"));
            std::snprintf(g_state.tempDirectory, sizeof g_state.tempDirectory, "%s", savedTemp.c_str());
        }
    }

    const std::string quoted = TempPath("a \" b");
    ASSERT_EQ(::mkdir(quoted.c_str(), 0700), 0);
    std::snprintf(g_state.tempDirectory, sizeof g_state.tempDirectory, "%s", quoted.c_str());
    std::string message = WorkDir() + "/key.txt";
    WriteFile(message, "-----BEGIN PGP PUBLIC KEY BLOCK-----\nmQCNAi\n-----END PGP PUBLIC KEY BLOCK-----\n");
    win16::ClearUiRecords();
    HWND keyDialog = 0;
    win16::QueueDialogHandler([&](win16::DialogDriver& dialog) {
        keyDialog = dialog.Dialog();
        dialog.Click(kKeyAddButton);
        if (dialog.Running())
            dialog.Click(IDCANCEL);
    });
    KEY_MANAGEMENT(message.c_str());
    std::snprintf(g_state.tempDirectory, sizeof g_state.tempDirectory, "%s", savedTemp.c_str());
    ExpectBoxes({{keyDialog, CharacterBox("TEMP directory"), "PGP Interface", kWarning}});
    EXPECT_TRUE(PgpRuns().empty());
    EXPECT_TRUE(JobFiles().empty());
    ::rmdir(quoted.c_str());
}

}  // namespace
}  // namespace pgpkw::test
