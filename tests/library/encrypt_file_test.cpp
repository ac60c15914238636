// ENCRYPT_FILE and SIGN_FILE through the real launcher and the stand-in PGP:
// what reaches PGP's command line, and the success and failure paths.
#include "pgpkw/exports.h"
#include "library/support/file_faults.h"
#include "library/support/operations_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pgpkw::test {
namespace {

constexpr char kEncryptFailed[] = "Encryption failed!  (Empty file will be sent.)";
constexpr char kArmoured[] = "-----BEGIN PGP MESSAGE-----\nhIwDf8nZ\n-----END PGP MESSAGE-----\n";

bool Exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

class EncryptFileTest : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        if (HasFatalFailure())
            return;
        input = WorkDir() + "/message.txt";
        output = WorkDir() + "/message.asc";
        WriteFile(input, "Dear Bob,\r\nthe plan stands.\r\n");
    }

    std::string input;
    std::string output;
};

// Which text becomes the recipients, how it is quoted, and the default key
// behind it: line 5 of the job file, and the arguments PGP gets once the
// launcher has split its command tail by the DOS rules.
TEST_F(EncryptFileTest, RecipientsAndDefaultKeyReachPgp)
{
    struct Case {
        const char* name;
        const char* recipients;
        const char* preferred;
        const char* defaultKey;  // as start-up leaves it: quoted when it holds a blank
        const char* extraLine;
        std::vector<std::string> pgpArguments;
    };
    const Case cases[] = {
        {"no preferred text", "alice", nullptr, "", "alice", {"+bat", "-fea", "alice"}},
        {"empty preferred text", "alice", "", "", "alice", {"+bat", "-fea", "alice"}},
        {"preferred text wins", "alice", "bob@example.org", "", "bob@example.org", {"+bat", "-fea", "bob@example.org"}},
        {"blank quotes", "Alice Smith", nullptr, "", "\"Alice Smith\"", {"+bat", "-fea", "Alice Smith"}},
        {"default key behind",
         "alice",
         nullptr,
         "\"Key Holder\"",
         "alice \"Key Holder\"",
         {"+bat", "-fea", "alice", "Key Holder"}},
        {"only the default key", "", nullptr, "me", " me", {"+bat", "-fea", "me"}},
        {"nothing at all", "", nullptr, "", "", {"+bat", "-fea"}},
    };
    KeepJobFiles();
    PgpWritesOut(kArmoured);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(output.c_str());
        std::remove((TempPath("pgp/record")).c_str());
        std::snprintf(g_state.defaultKey, sizeof g_state.defaultKey, "%s", c.defaultKey);
        std::size_t jobsBefore = JobFiles().size();

        EXPECT_EQ(ENCRYPT_FILE(input.c_str(), output.c_str(), c.recipients, c.preferred, 0), 1);

        std::vector<std::vector<std::string>> jobs = JobFiles();
        ASSERT_EQ(jobs.size(), jobsBefore + 1);
        ASSERT_EQ(jobs.back().size(), 6u);
        EXPECT_EQ(jobs.back()[1], "+bat -fea");
        EXPECT_EQ(jobs.back()[2], input);
        EXPECT_EQ(jobs.back()[3], output);
        EXPECT_EQ(jobs.back()[4], c.extraLine);
        EXPECT_EQ(OnlyRunArguments(), c.pgpArguments);
        EXPECT_EQ(ReadFile(output), kArmoured);
    }
    EXPECT_TRUE(win16::ShownDialogs().empty());
    EXPECT_TRUE(win16::ShownBoxes().empty());
}

// At most 127 characters of the recipients, then the quotes. Such a command
// is too long for the launcher, which refuses to start PGP: the operation
// fails with its report and nothing is shortened further.
TEST_F(EncryptFileTest, RecipientsAreCutTo127CharactersBeforeQuoting)
{
    struct Case {
        std::string recipients;
        std::string extraLine;
    };
    const std::string longId(200, 'r');
    const Case cases[] = {
        {longId, std::string(127, 'r')},
        {"A B" + longId, "\"A B" + std::string(124, 'r') + "\""},
        {std::string(127, 'r'), std::string(127, 'r')},
    };
    KeepJobFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipients.size());
        reports.clear();
        ExpectReport();
        EXPECT_EQ(ENCRYPT_FILE(input.c_str(), output.c_str(), c.recipients.c_str(), nullptr, 0), 0);
        ASSERT_FALSE(JobFiles().empty());
        EXPECT_EQ(JobFiles().back()[4], c.extraLine);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, kEncryptFailed);
        EXPECT_FALSE(Exists(output));
    }
    EXPECT_TRUE(PgpRuns().empty());
}

// The report loads the capture file, so it comes first; the output goes only
// after the user closed it.
TEST_F(EncryptFileTest, FailureAfterOutputShowsPgpsMessagesThenDeletesTheOutput)
{
    PgpWritesOut(kArmoured);
    PgpWritesErr("Key matching expected Key ID not found.\nFor a usage summary, type:  pgp -h\n");
    PgpExits(1);
    std::optional<bool> outputDuringReport;
    ExpectReport([&](win16::DialogDriver&) { outputDuringReport = Exists(output); });

    EXPECT_EQ(ENCRYPT_FILE(input.c_str(), output.c_str(), "nobody", nullptr, 0), 0);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, kEncryptFailed);
    EXPECT_EQ(reports[0].text, "Key matching expected Key ID not found.\r\nFor a usage summary, type:  pgp -h");
    EXPECT_EQ(outputDuringReport, true);
    EXPECT_FALSE(Exists(output));
    ASSERT_EQ(win16::ShownDialogs().size(), 1u);
    EXPECT_EQ(win16::ShownDialogs()[0].owner, HostWindow());
    EXPECT_EQ(PgpRuns().size(), 1u);
}

// The launcher cannot create an output in a missing folder and stops before
// PGP runs; its own failure reads back as status 0, and only the missing
// output file shows that nothing happened.
TEST_F(EncryptFileTest, StatusZeroWithoutOutputFileFails)
{
    std::string nowhere = WorkDir() + "/missing/message.asc";
    ExpectReport();
    EXPECT_EQ(ENCRYPT_FILE(input.c_str(), nowhere.c_str(), "alice", nullptr, 0), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, kEncryptFailed);
    EXPECT_TRUE(PgpRuns().empty());
}

// Status 0 and an output that exists are all it takes, an empty one too.
TEST_F(EncryptFileTest, OutputMayBeEmpty)
{
    EXPECT_EQ(ENCRYPT_FILE(input.c_str(), output.c_str(), "alice", nullptr, 0), 1);
    EXPECT_EQ(ReadFile(output), "");
    EXPECT_TRUE(win16::ShownDialogs().empty());
}

// The launcher appends PGP's output: what the output held before (an old
// draft in plain text) must not go out in front of the ciphertext.
TEST_F(EncryptFileTest, AnExistingOutputIsEmptiedFirst)
{
    PgpWritesOut(kArmoured);
    for (bool sign : {false, true}) {
        SCOPED_TRACE(sign ? "SIGN_FILE" : "ENCRYPT_FILE");
        WriteFile(output, "An old draft, in plain text.\n");
        std::int16_t result = sign ? SIGN_FILE(input.c_str(), output.c_str(), "alice", "words", 1)
                                   : ENCRYPT_FILE(input.c_str(), output.c_str(), "alice", nullptr, 0);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(ReadFile(output), kArmoured);
    }
    EXPECT_TRUE(win16::ShownBoxes().empty());
}

// A relative path is the host's, from its current folder; the launcher runs
// in the library's folder, where the same name is another file. PGP must
// read and write the files the host named.
TEST_F(EncryptFileTest, RelativePathsNameTheHostsFiles)
{
    CurrentFolder folder(WorkDir());
    ASSERT_TRUE(folder.Changed());
    // Unique, as the library's folder is shared by every test.
    const std::string name = "relative-" + std::to_string(::getpid());
    const std::string inLibraryFolder = std::string(PGPKW_BIN_DIR) + "/" + name;
    PgpCopiesInput();
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"relative output", input, name + ".asc"},
        {"relative input", name + ".txt", output},
        {"both relative", name + ".txt", name + ".asc"},
        // The null device only in the library's own job lines.
        {"an output called nul", input, "nul"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = c.output[0] == '/' ? c.output : WorkDir() + "/" + c.output;
        WriteFile(WorkDir() + "/" + name + ".txt", "Dear Bob,\r\nthe plan stands.\r\n");
        std::remove(output.c_str());
        WriteFile(written, "An old draft.\n");
        EXPECT_EQ(ENCRYPT_FILE(c.input.c_str(), c.output.c_str(), "alice", nullptr, 0), 1);
        EXPECT_EQ(ReadFileIfPresent(written).value_or("(none)"), "Dear Bob,\r\nthe plan stands.\r\n");
        EXPECT_FALSE(Exists(inLibraryFolder + ".asc")) << "PGP wrote into the library's folder";
        std::remove((inLibraryFolder + ".asc").c_str());
        std::remove(written.c_str());
    }
}

// Without a current folder a relative path names no file: the file error,
// PGP does not run, and the call fails.
TEST_F(EncryptFileTest, RelativePathWithoutACurrentFolderFails)
{
    const std::string gone = WorkDir() + "/gone";
    std::filesystem::create_directory(gone);
    CurrentFolder folder(gone);
    ASSERT_TRUE(folder.Changed());
    std::filesystem::remove(gone);
    EXPECT_EQ(ENCRYPT_FILE(input.c_str(), "message.asc", "alice", nullptr, 0), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("message.asc: ") + std::strerror(ENOENT) + "\n"});
    EXPECT_TRUE(win16::ShownDialogs().empty());
    EXPECT_TRUE(PgpRuns().empty());
}

// An output that can be appended to but not emptied: the file error, no PGP
// run, and the draft is not followed by the ciphertext.
TEST_F(EncryptFileTest, AnOutputThatCannotBeEmptiedFails)
{
    WriteFile(output, "An old draft.\n");
    FileAttributeGuard appendOnly(output, FS_APPEND_FL);
    if (!appendOnly.Set())
        GTEST_SKIP() << "the append-only attribute cannot be set here";
    PgpWritesOut(kArmoured);
    EXPECT_EQ(ENCRYPT_FILE(input.c_str(), output.c_str(), "alice", nullptr, 0), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{output + ": " + std::strerror(EPERM) + "\n"});
    EXPECT_EQ(ReadFile(output), "An old draft.\n");
    EXPECT_TRUE(PgpRuns().empty());
}

// An output that names the input file, by its own path, a second hard link
// or a symbolic link, is refused before anything is written; another file
// with the same text, or a missing one, is not the input.
TEST_F(EncryptFileTest, AnOutputThatIsTheInputIsRefused)
{
    const std::string text = ReadFile(input);
    const std::string hardLink = WorkDir() + "/hard.txt";
    const std::string symbolicLink = WorkDir() + "/symbolic.txt";
    ASSERT_EQ(::link(input.c_str(), hardLink.c_str()), 0);
    ASSERT_EQ(::symlink(input.c_str(), symbolicLink.c_str()), 0);
    const std::string copy = WorkDir() + "/copy.txt";
    WriteFile(copy, text);
    struct Case {
        const char* name;
        std::string output;
        bool refused;
    };
    const Case cases[] = {
        {"the same path", input, true}, {"a second hard link", hardLink, true}, {"a symbolic link", symbolicLink, true},
        {"a copy", copy, false},        {"a missing file", output, false},
    };
    PgpWritesOut(kArmoured);
    for (bool sign : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sign ? "SIGN_FILE, " : "ENCRYPT_FILE, ") + c.name);
            win16::ClearUiRecords();
            std::remove(TempPath("pgp/record").c_str());
            std::int16_t result = sign ? SIGN_FILE(input.c_str(), c.output.c_str(), "alice", "words", 0)
                                       : ENCRYPT_FILE(input.c_str(), c.output.c_str(), "alice", nullptr, 0);
            EXPECT_EQ(result, c.refused ? 0 : 1);
            EXPECT_EQ(ReadFile(input), text);
            if (c.refused) {
                ExpectBoxes({{HostWindow(), "The output file is the input file!", "PGP Interface",
                              MB_OK | MB_ICONEXCLAMATION}});
                EXPECT_TRUE(PgpRuns().empty());
            } else {
                EXPECT_TRUE(win16::ShownBoxes().empty());
                EXPECT_EQ(ReadFile(c.output), kArmoured);
            }
            std::remove(output.c_str());
        }
    }
}

TEST_F(EncryptFileTest, EncryptionGivesPgpNoPassPhrase)
{
    EXPECT_EQ(ENCRYPT_FILE(input.c_str(), output.c_str(), "alice", nullptr, 0), 1);
    std::vector<fakepgp::Record> runs = PgpRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Env("PGPPASS"), std::nullopt);
}

class SignFileTest : public EncryptFileTest {};

TEST_F(SignFileTest, EncryptFlagChoosesTheOptionsAndThePassPhraseReachesPgp)
{
    struct Case {
        WORD flag;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {0, {"+bat", "-fsta", "alice"}}, {1, {"+bat", "-feas", "alice"}}, {0xFFFF, {"+bat", "-feas", "alice"}},  // -1
    };
    PgpWritesOut(kArmoured);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        std::remove(output.c_str());
        std::remove(TempPath("pgp/record").c_str());
        EXPECT_EQ(SIGN_FILE(input.c_str(), output.c_str(), "alice", "my secret words", c.flag), 1);
        std::vector<fakepgp::Record> runs = PgpRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].arguments, c.arguments);
        EXPECT_EQ(runs[0].Env("PGPPASS"), "my secret words");
        EXPECT_EQ(ReadFile(output), kArmoured);
    }
    EXPECT_TRUE(win16::ShownDialogs().empty());
}

TEST_F(SignFileTest, FailureShowsItsOwnMessage)
{
    PgpWritesOut("partial");
    PgpWritesErr("Error:  Bad pass phrase.\n");
    PgpExits(20);
    ExpectReport();
    EXPECT_EQ(SIGN_FILE(input.c_str(), output.c_str(), "", "wrong", 0), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Sign File failed!");
    EXPECT_EQ(reports[0].text, "Error:  Bad pass phrase.");
    EXPECT_FALSE(Exists(output));
}

}  // namespace
}  // namespace pgpkw::test
