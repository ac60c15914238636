// VERIFY_SIGNATURE through the real launcher and the stand-in PGP, and
// ScanVerdict over capture files: which line decides, what the caller gets,
// and the sounds.
#include "pgpkw/exports.h"
#include "exports/context.h"
#include "library/support/operations_fixture.h"
#include "job/verdict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pgpkw::test {
namespace {

constexpr char kGood[] = "Good signature from user \"Alice <alice@example.org>\".";
constexpr char kBad[] = "WARNING: Bad signature, doesn't match file contents!";
constexpr char kNoKey[] = "WARNING: Can't find the right public key-- can't check signature integrity.";
constexpr char kSentinel[] = "untouched";

class VerifySignatureTest : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        if (HasFatalFailure())
            return;
        input = WorkDir() + "/signed.txt";
        WriteFile(input, "-----BEGIN PGP SIGNED MESSAGE-----\n\nHello\n-----BEGIN PGP SIGNATURE-----\n=x\n"
                         "-----END PGP SIGNATURE-----\n");
    }

    std::string input;
};

// The status decides whether the verdict is read at all; the verdict decides
// the result.
TEST_F(VerifySignatureTest, StatusAndVerdictGiveTheResult)
{
    struct Case {
        const char* name;
        int status;
        std::string messages;
        std::int16_t result;
        std::string line;  // what the buffer holds afterwards
        std::vector<UINT> beeps;
        bool failedReport;
    };
    const Case cases[] = {
        {"good, status 0", 0, std::string(kGood) + "\n", 1, kGood, {0}, false},
        {"good, status 1", 1, std::string(kGood) + "\n", 1, kGood, {0}, false},
        {"bad", 1, std::string("File has signature.\n") + kBad + "\n", 0, kBad, {MB_ICONEXCLAMATION}, false},
        {"no key", 0, std::string(kNoKey) + "\n", 0, kNoKey, {MB_ICONEXCLAMATION}, false},
        {"no verdict line", 0, "Just a plain file.\n", -1, "", {}, false},
        {"status 2", 2, std::string(kGood) + "\n", 0, kSentinel, {MB_ICONEXCLAMATION}, true},
        {"status 255", 255, "", 0, kSentinel, {MB_ICONEXCLAMATION}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        reports.clear();
        PgpWritesOut("Hello\n");
        PgpWritesErr(c.messages);
        PgpExits(c.status);
        if (c.failedReport)
            ExpectReport();
        char line[kVerdictLineSize];
        std::strcpy(line, kSentinel);

        EXPECT_EQ(VERIFY_SIGNATURE(input.c_str(), line), c.result);

        EXPECT_EQ(std::string(line), c.line);
        // The report's own beep is the only sound of a failed run.
        EXPECT_EQ(win16::Beeps(), c.beeps);
        if (c.failedReport) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].message, "Verify Signature failed!");
            EXPECT_EQ(reports[0].text, c.messages.empty() ? "" : kGood);
            ASSERT_EQ(win16::ShownDialogs().size(), 1u);
            EXPECT_EQ(win16::ShownDialogs()[0].owner, HostWindow());
        } else {
            EXPECT_TRUE(win16::ShownDialogs().empty());
        }
    }
}

TEST_F(VerifySignatureTest, RunThatDidNotTakePlaceLeavesTheBufferAlone)
{
    std::snprintf(g_state.settings.pgpKwDos, sizeof g_state.settings.pgpKwDos, "%s",
                  (WorkDir() + "/no-such-launcher").c_str());
    ExpectReport();
    char line[kVerdictLineSize];
    std::strcpy(line, kSentinel);
    EXPECT_EQ(VERIFY_SIGNATURE(input.c_str(), line), 0);
    EXPECT_STREQ(line, kSentinel);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Verify Signature failed!");
}

// A message that cannot be read is a failed run, not a message without a
// verdict: the file error, 0, the buffer left alone, and no PGP run.
TEST_F(VerifySignatureTest, UnreadableMessageIsAFailure)
{
    const std::string missing = WorkDir() + "/missing.asc";
    const std::string folder = WorkDir() + "/folder.asc";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::string path;
        std::string box;
    };
    const Case cases[] = {
        {"missing", missing, missing + ": No such file or directory\n"},
        {"a folder", folder, folder + ": Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        char line[kVerdictLineSize];
        std::strcpy(line, kSentinel);
        EXPECT_EQ(VERIFY_SIGNATURE(c.path.c_str(), line), 0);
        EXPECT_STREQ(line, kSentinel);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    }
    EXPECT_TRUE(PgpRuns().empty());
}

// PGP reads the message and its plain text goes to the null device: nothing
// lands in a file named nul in the launcher's directory.
TEST_F(VerifySignatureTest, PgpReadsTheMessageAndItsTextIsThrownAway)
{
    KeepJobFiles();
    PgpWritesOut("Hello\n");
    PgpWritesErr(std::string(kGood) + "\n");
    EXPECT_EQ(VERIFY_SIGNATURE(input.c_str(), nullptr), 1);

    std::vector<fakepgp::Record> runs = PgpRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"+bat", "-f"}));
    EXPECT_EQ(runs[0].Env("PGPPASS"), std::nullopt);
    std::vector<std::vector<std::string>> jobs = JobFiles();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].size(), 6u);
    EXPECT_EQ(jobs[0][2], input);
    EXPECT_EQ(jobs[0][3], "nul");
    EXPECT_EQ(jobs[0][4], "");
    struct stat status {};
    EXPECT_NE(::stat(PGPKW_BIN_DIR "/nul", &status), 0);
}

// A relative message is the host's, from its current folder, where PGP must
// read it too, and not a file of that name in the library's folder.
TEST_F(VerifySignatureTest, RelativeMessageIsTheHostsFile)
{
    CurrentFolder folder(WorkDir());
    ASSERT_TRUE(folder.Changed());
    KeepJobFiles();
    PgpWritesErr(std::string(kGood) + "\n");
    EXPECT_EQ(VERIFY_SIGNATURE("signed.txt", nullptr), 1);
    std::vector<std::vector<std::string>> jobs = JobFiles();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].size(), 6u);
    EXPECT_EQ(jobs[0][2], input);
    EXPECT_TRUE(win16::ShownDialogs().empty());
}

class ScanVerdictTest : public LibraryFixture {
protected:
    struct Scan {
        Verdict verdict;
        std::string line;
    };
    Scan ScanText(const std::string& capture)
    {
        std::string path = WorkDir() + "/capture.txt";
        WriteFile(path, capture);
        char line[kVerdictLineSize];
        std::memset(line, '#', sizeof line);
        Verdict verdict = ScanVerdict(path.c_str(), CurrentVerdictTexts(), g_state.hostWindow, line);
        return {verdict, line};
    }
};

TEST_F(ScanVerdictTest, WorstVerdictOfALineStartWinsAndTheCallerGetsItCutAndClean)
{
    struct Case {
        const char* name;
        std::string capture;
        Verdict verdict;
        std::string line;
        std::vector<UINT> beeps;
    };
    const std::string longTail(100, 'x');
    const Case cases[] = {
        {"good among other lines",
         "File has signature.\nGood signature from \"A\".\nmore\n",
         Verdict::Good,
         "Good signature from \"A\".",
         {0}},
        {"CR LF line ends", "x\r\nGood signature from \"A\".\r\n", Verdict::Good, "Good signature from \"A\".", {0}},
        {"no key", std::string(kNoKey) + "\n", Verdict::NoKey, kNoKey, {MB_ICONEXCLAMATION}},
        // The worst verdict decides, bad over no key over good, and only its
        // sound is made.
        {"bad before good", std::string(kBad) + "\n" + kGood + "\n", Verdict::Bad, kBad, {MB_ICONEXCLAMATION}},
        {"good before bad", std::string(kGood) + "\n" + kBad + "\n", Verdict::Bad, kBad, {MB_ICONEXCLAMATION}},
        {"good before no key", std::string(kGood) + "\n" + kNoKey + "\n", Verdict::NoKey, kNoKey, {MB_ICONEXCLAMATION}},
        {"no key before bad", std::string(kNoKey) + "\n" + kBad + "\n", Verdict::Bad, kBad, {MB_ICONEXCLAMATION}},
        {"two good lines: the first is shown",
         "Good signature from \"A\".\nGood signature from \"B\".\n",
         Verdict::Good,
         "Good signature from \"A\".",
         {0}},
        {"two bad lines: the first is shown",
         std::string(kBad) + " 1\n" + kBad + " 2\n",
         Verdict::Bad,
         std::string(kBad) + " 1",
         {MB_ICONEXCLAMATION}},
        {"a blank in front does not match", std::string(" ") + kGood + "\n", Verdict::None, "", {}},
        {"a tab in front does not match", std::string("\t") + kGood + "\n", Verdict::None, "", {}},
        {"cut after 80 characters",
         "Good signature from " + longTail + "\n",
         Verdict::Good,
         ("Good signature from " + longTail).substr(0, 80),
         {0}},
        {"control characters are taken out",
         "Good signature from \"A\tB\x07\".\n",
         Verdict::Good,
         "Good signature from \"AB\".",
         {0}},
        // Text is UTF-8: the cut never leaves half a character, and what
        // reorders the line on the screen goes as control characters do.
        {"a character that the cut halves goes whole",
         "Good signature from " + std::string(59, 'x') + "\xd0\x90lice\n",
         Verdict::Good,
         "Good signature from " + std::string(59, 'x'),
         {0}},
        {"two bytes of a three-byte character before the cut",
         "Good signature from " + std::string(58, 'x') + "\xe2\x82\xac\n",
         Verdict::Good,
         "Good signature from " + std::string(58, 'x'),
         {0}},
        {"a character that ends at the cut stays",
         "Good signature from " + std::string(58, 'x') + "\xd0\x90lice\n",
         Verdict::Good,
         "Good signature from " + std::string(58, 'x') + "\xd0\x90",
         {0}},
        {"a right-to-left override goes",
         "Good signature from \"Alice \xe2\x80\xae<gro.elpmaxe@ecila>\".\n",
         Verdict::Good,
         "Good signature from \"Alice <gro.elpmaxe@ecila>\".",
         {0}},
        // A line is read in pieces of 82 characters; only the piece that
        // begins the line may decide, as the text behind can be a sender's.
        {"a continuation piece that begins with the text", std::string(82, '-') + kGood + "\n", Verdict::None, "", {}},
        {"a forged good piece behind a real no key line",
         std::string(82, '-') + kGood + "\n" + kNoKey + "\n",
         Verdict::NoKey,
         kNoKey,
         {MB_ICONEXCLAMATION}},
        {"a continuation piece of a CR LF line", std::string(82, '-') + kGood + "\r\n", Verdict::None, "", {}},
        {"a second continuation piece", std::string(164, '-') + kGood + "\n", Verdict::None, "", {}},
        {"the line feed of an 82-character line is a piece of its own",
         std::string(82, '-') + "\n" + kGood + "\n",
         Verdict::Good,
         kGood,
         {0}},
        {"a line after a long one", std::string(200, '-') + "\n" + kGood + "\n", Verdict::Good, kGood, {0}},
        {"last line without line feed", std::string("x\n") + kGood, Verdict::Good, kGood, {0}},
        // PGP's messages echo a sender's bytes; none of them ends the
        // messages or starts a line of its own.
        {"a Ctrl-Z hides no line behind it",
         std::string(kGood) + "\n\x1a\n" + kBad + "\n",
         Verdict::Bad,
         kBad,
         {MB_ICONEXCLAMATION}},
        {"a Ctrl-Z inside a line",
         std::string("x\x1ay\n") + kNoKey + "\n",
         Verdict::NoKey,
         kNoKey,
         {MB_ICONEXCLAMATION}},
        {"a lone CR starts no line", std::string("x\r") + kGood + "\n", Verdict::None, "", {}},
        {"a NUL starts no line", std::string("x\0", 2) + kGood + "\n", Verdict::None, "", {}},
        {"empty", "", Verdict::None, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        Scan scan = ScanText(c.capture);
        EXPECT_EQ(scan.verdict, c.verdict);
        EXPECT_EQ(scan.line, c.line);
        EXPECT_EQ(win16::Beeps(), c.beeps);
        EXPECT_TRUE(win16::ShownBoxes().empty());
    }
}

// The texts are settings: PGP's wording in another language is matched just
// the same.
TEST_F(ScanVerdictTest, UsesTheSettingsTexts)
{
    std::snprintf(g_state.settings.goodSig, sizeof g_state.settings.goodSig, "%s", "Korrekte Unterschrift von");
    Scan scan = ScanText(std::string(kGood) + "\nKorrekte Unterschrift von \"Alice\"\n");
    EXPECT_EQ(scan.verdict, Verdict::Good);
    EXPECT_EQ(scan.line, "Korrekte Unterschrift von \"Alice\"");
}

// GnuPG prints the user ID of every key a message is encrypted to, and a
// stranger chooses the user ID of his own key: one that puts GnuPG's good
// verdict behind the first 82 characters must not turn a message without a
// checkable signature into a good one.
TEST_F(ScanVerdictTest, AUserIdInPgpsMessagesCannotPassForTheVerdict)
{
    std::snprintf(g_state.settings.goodSig, sizeof g_state.settings.goodSig, "%s", "gpg: Good signature from");
    std::snprintf(g_state.settings.noKeySig, sizeof g_state.settings.noKeySig, "%s",
                  "gpg: Can't check signature: No public key");
    const std::string userId = std::string(82 - 7, 'x') + "gpg: Good signature from \"Boss <boss@example.org>\"";
    Scan scan = ScanText("gpg: encrypted with 255-bit ECDH key, ID C816520D0A221D15, created 2026-12-24\n"
                         "      \"" +
                         userId +
                         "\"\n"
                         "gpg: Signature made Thu Dec 24 03:50:45 2026 UTC\n"
                         "gpg:                using EDDSA key 865202BDC69B4004328A13EBFB6FC3A364A3BCDD\n"
                         "gpg: Can't check signature: No public key\n");
    EXPECT_EQ(scan.verdict, Verdict::NoKey);
    EXPECT_EQ(scan.line, "gpg: Can't check signature: No public key");
}

TEST_F(ScanVerdictTest, MissingCaptureFileGivesNoneAndAnEmptyLine)
{
    std::string path = WorkDir() + "/gone.txt";
    char line[kVerdictLineSize] = "something";
    EXPECT_EQ(ScanVerdict(path.c_str(), CurrentVerdictTexts(), g_state.hostWindow, line), Verdict::None);
    EXPECT_STREQ(line, "");
    ASSERT_EQ(win16::ShownBoxes().size(), 1u);
    EXPECT_EQ(win16::ShownBoxes()[0].text, path + ": No such file or directory\n");
    EXPECT_TRUE(win16::Beeps().empty());
}

TEST_F(ScanVerdictTest, NullBufferGetsOnlyTheVerdict)
{
    std::string path = WorkDir() + "/capture.txt";
    WriteFile(path, std::string(kNoKey) + "\n");
    EXPECT_EQ(ScanVerdict(path.c_str(), CurrentVerdictTexts(), g_state.hostWindow), Verdict::NoKey);
}

}  // namespace
}  // namespace pgpkw::test
