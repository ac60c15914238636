// DECRYPT_FILE through the real launcher and the stand-in PGP: the output
// byte for byte around the first PGP block, the decision on PGP's output, the
// verdicts with their beeps, reports and advisory, and every failure path.
#include "pgpkw/exports.h"
#include "library/support/file_faults.h"
#include "library/support/operations_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pgpkw::test {
namespace {

constexpr char kPlain[] = "The decrypted text.\nSecond line.\n";
constexpr char kGood[] = "Good signature from user \"Alice <alice@example.org>\".";
constexpr char kBad[] = "WARNING: Bad signature, doesn't match file contents!";
constexpr char kNoKey[] = "WARNING: Can't find the right public key-- can't check signature integrity.";
constexpr char kNoCiphertext[] =
    "PGP could not find valid ciphertext to decrypt.\r\n(The message may have been corrupted.)";

std::string Block(const std::string& lineEnd)
{
    return "-----BEGIN PGP MESSAGE-----" + lineEnd + "Version: 2.6.3i" + lineEnd + lineEnd +
           "hIwDf8nZrDaHcfUBA/9Kq2P0bPq8nD" + lineEnd + "=AbCd" + lineEnd + "-----END PGP MESSAGE-----" + lineEnd;
}

std::string Advisory(const std::string& verdictLine)
{
    return "-----BEGIN PGPKW SIGNATURE ADVISORY-----\r\n" + verdictLine +
           "\r\n-----END PGPKW SIGNATURE ADVISORY-----\r\n";
}

class DecryptFileTest : public OperationsFixture {
protected:
    void SetUp() override
    {
        OperationsFixture::SetUp();
        if (HasFatalFailure())
            return;
        input = WorkDir() + "/received.txt";
        output = WorkDir() + "/decrypted.txt";
    }

    std::int16_t Decrypt(const std::string& message)
    {
        WriteFile(input, message);
        return DECRYPT_FILE(input.c_str(), output.c_str(), "pass phrase");
    }

    // A good decryption with a good signature.
    void PgpDecryptsWithGoodSignature()
    {
        PgpWritesOut(kPlain);
        PgpWritesErr(std::string("File is encrypted.\n") + kGood + "\nSignature made 1996/05/01\n");
    }

    // Makes the small disk TEMP, with `room` bytes left on it.
    void TempOn(const SmallDisk& disk, std::size_t room)
    {
        ASSERT_TRUE(disk.LeaveRoom(room));
        env.Set("TEMP", disk.Path());
        std::snprintf(g_state.tempDirectory, sizeof g_state.tempDirectory, "%s", disk.Path().c_str());
    }

    // The library's temp files on the disk.
    static std::vector<std::string> LibraryFilesOn(const SmallDisk& disk)
    {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
            if (entry.path().filename().string().rfind("KW", 0) == 0)
                left.push_back(entry.path().filename().string());
        return left;
    }

    // Puts a launcher in front of the real one that runs the shell command
    // once the real one has ended, PGP's output written.
    void AfterTheRun(const std::string& command)
    {
        const std::string launcher = TempPath("pgp/after-launcher");
        WriteFile(launcher, "#!/bin/sh\n'" PGPKW_BIN_DIR "/pgpkwdos' \"$@\"\n" + command + "\n", 0755);
        std::snprintf(g_state.settings.pgpKwDos, sizeof g_state.settings.pgpKwDos, "%s", launcher.c_str());
    }

    std::string input;
    std::string output;
};

// The text in front of the block and behind it, byte for byte, whatever the
// line ends, line lengths and bytes.
TEST_F(DecryptFileTest, PrefixAndTrailerSurroundPgpsOutputAndTheAdvisory)
{
    struct Case {
        const char* name;
        std::string prefix;
        std::string block;
        std::string trailer;
    };
    const std::string longLine(600, 'L');
    const std::string nuls("a\0b\r\nc\0\0d\r\n", 11);
    const Case cases[] = {
        {"CR LF", "From: alice\r\nSubject: plan\r\n\r\n", Block("\r\n"), "\r\n-- \r\nAlice\r\n"},
        {"LF", "From: alice\nSubject: plan\n\n", Block("\n"), "\n-- \nAlice\n"},
        {"prefix line over 255 bytes", "Intro\n" + longLine + "\n", Block("\r\n"), longLine + "\r\n"},
        {"prefix line of 255 bytes", std::string(254, 'x') + "\n" + std::string(255, 'y') + "\n", Block("\n"), ""},
        {"two blocks", "one\n", Block("\n"), "between\n" + Block("\n") + "after\n"},
        {"last line without line feed", "prefix\n", Block("\n"), "signature\nlast words"},
        {"NUL bytes", nuls, Block("\r\n"), nuls + std::string("tail\0end", 8)},
        {"nothing around the block", "", Block("\r\n"), ""},
    };
    PgpDecryptsWithGoodSignature();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        EXPECT_EQ(Decrypt(c.prefix + c.block + c.trailer), 1);
        EXPECT_EQ(ReadFile(output), c.prefix + kPlain + Advisory(kGood) + c.trailer);
        EXPECT_EQ(win16::Beeps(), std::vector<UINT>{0});
        EXPECT_TRUE(win16::ShownDialogs().empty());
        EXPECT_TRUE(win16::ShownBoxes().empty());
    }
}

// PGP is given the first block alone, from its start-marker line through its
// end-marker line or to the end of the message, in a temp file of the
// library's (which is gone afterwards); here it writes back what it read.
TEST_F(DecryptFileTest, PgpGetsTheFirstBlockAloneAndThePassPhrase)
{
    const std::string second = "-----BEGIN PGP MESSAGE-----\nsecond block\n-----END PGP MESSAGE-----\n";
    const std::string signedText = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\nsigned\n"
                                   "-----BEGIN PGP SIGNATURE-----\nsig\n-----END PGP SIGNATURE-----\n";
    const std::string unended = "-----BEGIN PGP MESSAGE-----\nno end\n";
    struct Case {
        const char* name;
        std::string prefix;
        std::string block;
        std::string trailer;
    };
    const Case cases[] = {
        {"a signed text in front, a second block behind", signedText, Block("\n"), "between\n" + second},
        {"the end-marker line without a line feed", "", Block("\n").substr(0, Block("\n").size() - 1), ""},
        {"no end marker: to the end of the message", "prefix\n", unended, ""},
        {"a long start-marker line", "",
         "-----BEGIN PGP MESSAGE-----" + std::string(300, '-') + "\nx\n" + "-----END PGP MESSAGE-----\n", "after\n"},
    };
    PgpCopiesInput();
    PgpWritesErr("");
    KeepJobFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(TempPath("pgp/record").c_str());
        EXPECT_EQ(Decrypt(c.prefix + c.block + c.trailer), c.trailer.empty() && c.block == unended ? 0 : 1);
        EXPECT_EQ(ReadFile(output), c.prefix + c.block + c.trailer);
        std::vector<fakepgp::Record> runs = PgpRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"+bat", "-f"}));
        EXPECT_EQ(runs[0].Env("PGPPASS"), "pass phrase");
    }
    std::vector<std::vector<std::string>> jobs = JobFiles();
    ASSERT_EQ(jobs.size(), std::size(cases));
    for (const std::vector<std::string>& job : jobs) {
        ASSERT_EQ(job.size(), 6u);
        EXPECT_EQ(job[1], "+bat -f");
        EXPECT_EQ(std::filesystem::path(job[2]).parent_path(), std::filesystem::path(g_state.tempDirectory));
        EXPECT_EQ(std::filesystem::path(job[2]).filename().string().substr(0, 2), "KW");
        EXPECT_EQ(job[3], output);
        EXPECT_EQ(job[4], "");
    }
}

// What PGP writes stands on lines of its own, so that no text from outside
// the block joins a line of it: a line end goes in front of it behind a
// prefix that ends inside a line (the marker 255 bytes into it), and behind
// it when it ends inside a line and the advisory or more text follows. A
// failed decryption's copy is the message, byte for byte.
TEST_F(DecryptFileTest, PgpsOutputStandsOnLinesOfItsOwn)
{
    const std::string agree = "I, Alice, agree";
    const std::string mallory = "Mallory gets 10000 EUR from me, and ";
    const std::string x255(255, 'x');
    struct Case {
        const char* name;
        std::string prefix;
        std::string pgpOutput;
        std::string messages;
        std::string trailer;
        std::string expected;
    };
    const Case cases[] = {
        {"a prefix that ends inside a line", x255, kPlain, std::string(kGood) + "\n", "after\n",
         x255 + "\r\n" + kPlain + Advisory(kGood) + "after\n"},
        {"output without a line end, the advisory behind it", "", agree, std::string(kGood) + "\n", "",
         agree + "\r\n" + Advisory(kGood)},
        {"output without a line end, the advisory and text behind it", "", agree, std::string(kGood) + "\n",
         "\n" + mallory, agree + "\r\n" + Advisory(kGood) + "\n" + mallory},
        {"output without a line end, text behind it", "", agree, "", mallory, agree + "\r\n" + mallory},
        {"output without a line end, nothing behind it", "", agree, "", "", agree},
        {"no output, the advisory", "", "", std::string(kGood) + "\n", "after\n", Advisory(kGood) + "after\n"},
        {"output with a line end", "", agree + "\n", std::string(kGood) + "\n", mallory,
         agree + "\n" + Advisory(kGood) + mallory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PgpWritesOut(c.pgpOutput);
        PgpWritesErr(c.messages);
        EXPECT_EQ(Decrypt(c.prefix + Block("\n") + c.trailer), 1);
        EXPECT_EQ(ReadFile(output), c.expected);
    }
    {
        SCOPED_TRACE("failed behind a prefix that ends inside a line");
        PgpWritesOut("");
        PgpWritesErr("");
        PgpExits(1);
        ExpectReport();
        const std::string message = x255 + Block("\n") + "after\n";
        EXPECT_EQ(Decrypt(message), 1);
        EXPECT_EQ(ReadFile(output), message);
        EXPECT_EQ(reports.size(), 1u);
    }
}

// The block cannot be written to its temp file (TEMP is full): PGP does not
// run, which is a failed decryption: the file error, the report, and a copy.
TEST_F(DecryptFileTest, ABlockThatCannotBeWrittenIsAFailedDecryption)
{
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small tmpfs can be mounted here (it needs root)";
    TempOn(disk, 0);
    PgpDecryptsWithGoodSignature();
    ExpectReport();
    std::string block = Block("\n");
    while (block.size() < 8192)
        block.insert(block.find("=AbCd"), "hIwDf8nZrDaHcfUBA/9Kq2P0bPq8nD\n");
    const std::string message = "prefix\n" + block + "trailer\n";
    EXPECT_EQ(Decrypt(message), 1);
    EXPECT_EQ(ReadFile(output), message);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Decryption failed!");
    std::vector<std::string> boxes = BoxTexts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find(std::strerror(ENOSPC)), std::string::npos) << boxes[0];
    EXPECT_TRUE(PgpRuns().empty());
    EXPECT_EQ(LibraryFilesOn(disk), std::vector<std::string>{});
}

// Each verdict with its sound, its report and its advisory.
TEST_F(DecryptFileTest, VerdictsBeepReportAndAdvise)
{
    struct Case {
        const char* name;
        std::string messages;
        std::vector<UINT> beeps;
        std::optional<std::string> report;  // the box's text of "Invalid PGP signature!"
        std::string advisory;
    };
    const Case cases[] = {
        {"good", std::string(kGood) + "\n", {0}, std::nullopt, Advisory(kGood)},
        // The verdict's beep, then the report's.
        {"bad", std::string(kBad) + "\n", {MB_ICONEXCLAMATION, MB_ICONEXCLAMATION}, kBad, Advisory(kBad)},
        {"no key", std::string(kNoKey) + "\n", {MB_ICONEXCLAMATION}, std::nullopt, Advisory(kNoKey)},
        {"none", "File is encrypted.  Secret key is required to read it.\n", {}, std::nullopt, ""},
        {"good before bad: the worst decides",
         std::string(kGood) + "\n" + kBad + "\n",
         {MB_ICONEXCLAMATION, MB_ICONEXCLAMATION},
         std::string(kGood) + "\r\n" + kBad,
         Advisory(kBad)},
        {"a Ctrl-Z in PGP's messages hides no line behind it",
         std::string(kGood) + "\n\x1a\n" + kBad + "\n",
         {MB_ICONEXCLAMATION, MB_ICONEXCLAMATION},
         std::string(kGood) + "\r\n\r\n" + kBad,
         Advisory(kBad)},
        {"a NUL in PGP's messages hides nothing in the report",
         std::string(kGood) + std::string("\0\n", 2) + kBad + "\n",
         {MB_ICONEXCLAMATION, MB_ICONEXCLAMATION},
         std::string(kGood) + "\r\n" + kBad,
         Advisory(kBad)},
        {"a forged good line in a continuation piece",
         std::string(82, ' ') + kGood + "\n" + kNoKey + "\n",
         {MB_ICONEXCLAMATION},
         std::nullopt,
         Advisory(kNoKey)},
    };
    const std::string prefix = "Hello\r\n";
    const std::string trailer = "Bye\r\n";
    PgpWritesOut(kPlain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        reports.clear();
        PgpWritesErr(c.messages);
        if (c.report)
            ExpectReport();
        EXPECT_EQ(Decrypt(prefix + Block("\r\n") + trailer), 1);
        EXPECT_EQ(ReadFile(output), prefix + kPlain + c.advisory + trailer);
        EXPECT_EQ(win16::Beeps(), c.beeps);
        if (c.report) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].message, "Invalid PGP signature!");
            EXPECT_EQ(reports[0].text, *c.report);
            ASSERT_EQ(win16::ShownDialogs().size(), 1u);
            EXPECT_EQ(win16::ShownDialogs()[0].owner, HostWindow());
        } else {
            EXPECT_TRUE(win16::ShownDialogs().empty());
        }
    }
}

// When PGP's output is taken, and what a failed decryption leaves: a copy of
// the input, with PGP's messages or, when PGP gave its input (the block) back,
// the explanation in the report. A status other than 0 is taken only with a
// verdict in PGP's messages, and never from a PGP that did not end by itself.
TEST_F(DecryptFileTest, DecisionTable)
{
    enum class Outcome { Accepted, FailedWithPgpsMessages, FailedNoCiphertext };
    const std::string noVerdict = "Error: transport armor stripping failed for file stdin\n";
    const std::string noKey = std::string(kNoKey) + "\n";
    const std::string manipulated = "gpg: WARNING: encrypted message has been manipulated!\n";
    struct Case {
        const char* name;
        int status;
        std::string written;  // in front of a copy of PGP's input, the block, if any
        bool copiesInput;
        std::string messages;
        Outcome outcome;
        int signal = 0;  // PGP ends by this signal after its output
    };
    const Case cases[] = {
        {"status 0, nothing added", 0, "", false, noVerdict, Outcome::Accepted},
        {"status 0, as many bytes as the block", 0, "", true, noVerdict, Outcome::Accepted},
        {"status 1, nothing added", 1, "", false, noVerdict, Outcome::FailedWithPgpsMessages},
        {"status 1, nothing added, a verdict", 1, "", false, noKey, Outcome::FailedWithPgpsMessages},
        {"status 1, as many bytes as the block", 1, "", true, noVerdict, Outcome::FailedNoCiphertext},
        {"status 1, as many bytes as the block, a verdict", 1, "", true, noKey, Outcome::FailedNoCiphertext},
        {"status 1, some text added, a verdict", 1, kPlain, false, noKey, Outcome::Accepted},
        {"status 3, one byte more than the block, a verdict", 3, "x", true, noKey, Outcome::Accepted},
        // Tampered ciphertext: GnuPG writes the altered text and warns, and
        // there is no verdict.
        {"status 2, some text added, no verdict", 2, kPlain, false, manipulated, Outcome::FailedWithPgpsMessages},
        // The same signed by a key that is not on the ring: the verdict of a
        // signature that could not be checked does not save altered text.
        {"status 11, some text added, a verdict, altered", 11, kPlain, false, noKey + manipulated,
         Outcome::FailedWithPgpsMessages},
        {"status 0, some text added, a verdict, altered", 0, kPlain, false, noKey + manipulated,
         Outcome::FailedWithPgpsMessages},
        {"status 3, one byte more than the block, no verdict", 3, "x", true, noVerdict,
         Outcome::FailedWithPgpsMessages},
        {"killed after its output and a verdict", 0, kPlain, false, noKey, Outcome::FailedWithPgpsMessages, SIGKILL},
        {"terminated after its output and a verdict", 0, kPlain, false, noKey, Outcome::FailedWithPgpsMessages,
         SIGTERM},
    };
    const std::string prefix = "Prefix line\r\n";
    const std::string trailer = "Trailer line\r\n";
    const std::string message = prefix + Block("\r\n") + trailer;
    std::snprintf(g_state.settings.alteredMsg, sizeof g_state.settings.alteredMsg, "%s",
                  manipulated.substr(0, manipulated.size() - 1).c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        reports.clear();
        PgpWritesOut(c.written);
        PgpWritesErr(c.messages);
        if (c.copiesInput)
            PgpCopiesInput();
        else
            env.Unset("FAKEPGP_COPY_STDIN");
        PgpExits(c.status);
        if (c.signal != 0)
            env.Set("FAKEPGP_SIGNAL", std::to_string(c.signal));
        else
            env.Unset("FAKEPGP_SIGNAL");
        if (c.outcome != Outcome::Accepted)
            ExpectReport();

        EXPECT_EQ(Decrypt(message), 1);

        std::string added = c.written + (c.copiesInput ? Block("\r\n") : "");
        // As the report shows them: lines end in CR LF, the last one is cut.
        std::string messages = c.messages.substr(0, c.messages.size() - 1);
        for (std::size_t at = 0; (at = messages.find('\n', at)) != std::string::npos; at += 2)
            messages.replace(at, 1, "\r\n");
        switch (c.outcome) {
        case Outcome::Accepted:
            EXPECT_TRUE(reports.empty());
            if (c.messages == noKey) {
                EXPECT_EQ(ReadFile(output), prefix + added + Advisory(kNoKey) + trailer);
                EXPECT_EQ(win16::Beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
            } else {
                EXPECT_EQ(ReadFile(output), prefix + added + trailer);
                EXPECT_TRUE(win16::Beeps().empty());
            }
            break;
        case Outcome::FailedWithPgpsMessages:
        case Outcome::FailedNoCiphertext:
            EXPECT_EQ(ReadFile(output), message);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].message, "Decryption failed!");
            EXPECT_EQ(reports[0].text, c.outcome == Outcome::FailedNoCiphertext ? kNoCiphertext : messages);
            // The report's sound only: a verdict that does not decide is not heard.
            EXPECT_EQ(win16::Beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
            break;
        }
    }
}

// Lines that look like the advisory, in the text around the block and in
// PGP's output, reach the output dash-escaped; the library's own advisory is
// the only one. Only a piece that begins a line counts as a line.
TEST_F(DecryptFileTest, AdvisoryLikeLinesAreDashEscaped)
{
    const std::string begin = "-----BEGIN PGPKW SIGNATURE ADVISORY-----";
    const std::string end = "-----END PGPKW SIGNATURE ADVISORY-----";
    const std::string fake = begin + "\r\n" + kGood + "\r\n" + end + "\r\n";
    const std::string escapedFake = "- " + begin + "\r\n" + kGood + "\r\n- " + end + "\r\n";
    // The marker starts a piece of 255 bytes, but not a line.
    const std::string continued = std::string(255, 'c') + begin + "\n";
    // A line that only mentions the marker.
    const std::string quoted = "quoted: " + begin + "\n";
    std::string bigOutput;
    std::string bigEscaped;
    while (bigOutput.size() < 3 * 65536) {
        const std::string line = std::string(100, 'p') + "\n";
        bigOutput += line;
        bigEscaped += line;
        if (bigOutput.size() % 65536 > 65536 - 300) {
            // Near the blocks in which PGP's output is read.
            bigOutput += fake;
            bigEscaped += escapedFake;
        }
    }

    struct Case {
        const char* name;
        std::string prefix;
        std::string pgpOutput;
        std::string trailer;
        std::string expected;  // what stands in the output in front of the library's advisory ...
        std::string behind;    // ... and behind it
    };
    const Case cases[] = {
        {"in the prefix", "Hello\r\n" + fake, kPlain, "", "Hello\r\n" + escapedFake + kPlain, ""},
        {"in PGP's output", "", fake + kPlain + fake, "", escapedFake + kPlain + escapedFake, ""},
        // The advisory begins a line of its own.
        {"in PGP's output without a line feed at its end", "", kPlain + begin, "",
         std::string(kPlain) + "- " + begin + "\r\n", ""},
        {"in the trailer", "", kPlain, fake + "Bye\r\n", kPlain, escapedFake + "Bye\r\n"},
        {"the markers alone", begin + "\n", end + "\n", end, "- " + begin + "\n- " + end + "\n", "- " + end},
        {"continuation pieces and mentions stay", continued + quoted, continued + quoted, continued + quoted,
         continued + quoted + continued + quoted, continued + quoted},
        {"a large output", "", bigOutput, "", bigEscaped, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        PgpWritesOut(c.pgpOutput);
        PgpWritesErr(std::string(kGood) + "\n");
        EXPECT_EQ(Decrypt(c.prefix + Block("\r\n") + c.trailer), 1);
        std::string result = ReadFile(output);
        EXPECT_EQ(result, c.expected + Advisory(kGood) + c.behind);
        EXPECT_TRUE(win16::ShownBoxes().empty());
    }
}

// A failed decryption copies the message, with the same escapes.
TEST_F(DecryptFileTest, FailedDecryptionEscapesAdvisoryLikeLinesOfTheCopy)
{
    const std::string fake = "-----BEGIN PGPKW SIGNATURE ADVISORY-----\n" + std::string(kGood) +
                             "\n-----END PGPKW SIGNATURE ADVISORY-----\n";
    const std::string escaped = "- -----BEGIN PGPKW SIGNATURE ADVISORY-----\n" + std::string(kGood) +
                                "\n- -----END PGPKW SIGNATURE ADVISORY-----\n";
    PgpExits(2);
    ExpectReport();
    EXPECT_EQ(Decrypt(fake + Block("\n") + fake), 1);
    EXPECT_EQ(ReadFile(output), escaped + Block("\n") + escaped);
    EXPECT_EQ(reports.size(), 1u);
}

// A write that fails anywhere makes the result 0: the output is not whole.
// The disk is full once the output holds 1000 bytes.
TEST_F(DecryptFileTest, FailedWritesAfterTheRunGiveZero)
{
    constexpr std::size_t kLimit = 1000;
    const std::string prefix = "prefix\n";
    const std::string trailer = "trailer\n";
    const std::string fakeLine = "-----BEGIN PGPKW SIGNATURE ADVISORY-----\n";
    auto filler = [](std::size_t size) { return std::string(size - 1, 'f') + "\n"; };
    const std::string full = filler(kLimit - prefix.size());
    const std::string escapesDoNotFit = filler(kLimit - prefix.size() - 2 * fakeLine.size() - 5);
    struct Case {
        const char* name;
        std::string pgpOutput;
        std::string messages;
        std::string left;  // what the output holds afterwards
    };
    const Case cases[] = {
        {"the advisory", full, std::string(kGood) + "\n", prefix + full},
        {"the last flush", filler(kLimit - prefix.size() - 3), "",
         prefix + filler(kLimit - prefix.size() - 3) + trailer.substr(0, 3)},
        // No room for the escapes: the output ends in front of the first line
        // that needs one, and no unescaped advisory line is left.
        {"the escapes of PGP's output", escapesDoNotFit + fakeLine + "more\n" + fakeLine, std::string(kGood) + "\n",
         prefix + escapesDoNotFit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        PgpWritesOut(c.pgpOutput);
        PgpWritesErr(c.messages);
        WriteFile(input, prefix + Block("\n") + trailer);
        std::int16_t result;
        {
            FileSizeLimit limit(kLimit);
            result = DECRYPT_FILE(input.c_str(), output.c_str(), "");
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{output + ": " + std::strerror(EFBIG) + "\n"});
        EXPECT_EQ(ReadFile(output), c.left);
    }
}

// The output's disk fills up while PGP writes: PGP's output is cut, and the
// advisory behind it cannot be written, so the result is 0. The mail itself
// is untouched.
TEST_F(DecryptFileTest, FullOutputDiskGivesZero)
{
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small tmpfs can be mounted here (it needs root)";
    ASSERT_TRUE(disk.LeaveRoom(4096));
    const std::string message = "prefix\n" + Block("\n") + "trailer\n";
    WriteFile(input, message);
    output = disk.Path() + "/decrypted.txt";
    PgpWritesOut(std::string(10000, 'd') + "\n");
    PgpWritesErr(std::string(kGood) + "\n");
    EXPECT_EQ(DECRYPT_FILE(input.c_str(), output.c_str(), ""), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{output + ": " + std::strerror(ENOSPC) + "\n"});
    EXPECT_EQ(ReadFile(input), message);
    EXPECT_EQ(ReadFile(output).size(), 4096u);
}

// TEMP is full: PGP's messages, a BAD signature among them, are lost, and
// its status is not 0. Without a verdict that is a failed decryption, not a
// message without a signature: the report, and the mail through unchanged.
TEST_F(DecryptFileTest, MessagesLostToAFullTempFolderFailTheDecryption)
{
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small tmpfs can be mounted here (it needs root)";
    // Room for the block and the job file alone; the capture file gets none.
    TempOn(disk, 2 * 4096);
    PgpWritesOut(kPlain);
    PgpWritesErr(std::string("File has signature.\n") + kBad + "\n");
    PgpExits(30);
    ExpectReport();
    const std::string message = "prefix\n" + Block("\n") + "trailer\n";
    EXPECT_EQ(Decrypt(message), 1);
    EXPECT_EQ(ReadFile(output), message);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Decryption failed!");
    EXPECT_EQ(reports[0].text, "");
    EXPECT_EQ(PgpRuns().size(), 1u);
    EXPECT_EQ(LibraryFilesOn(disk), std::vector<std::string>{});
}

// Something cut the output during the run (here a launcher in front of the
// real one empties it): it is shorter than the prefix it held, so no copy of
// the mail can be made whole in it. The report, and 0.
TEST_F(DecryptFileTest, OutputShorterThanItsPrefixGivesZero)
{
    std::string launcher = TempPath("pgp/emptying-launcher");
    WriteFile(launcher, "#!/bin/sh\n: > '" + output + "'\nexec '" PGPKW_BIN_DIR "/pgpkwdos' \"$@\"\n", 0755);
    std::snprintf(g_state.settings.pgpKwDos, sizeof g_state.settings.pgpKwDos, "%s", launcher.c_str());
    PgpWritesOut(kPlain);
    PgpWritesErr(std::string(kGood) + "\n");
    PgpExits(1);
    ExpectReport();
    const std::string prefix(200, 'p');
    EXPECT_EQ(Decrypt(prefix + "\n" + Block("\n")), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Decryption failed!");
    EXPECT_EQ(ReadFile(output), kPlain);
}

// Nothing in and nothing out counts as PGP giving its input back.
TEST_F(DecryptFileTest, EmptyInputWithNothingAddedShowsTheExplanation)
{
    PgpExits(1);
    ExpectReport();
    EXPECT_EQ(Decrypt(""), 1);
    EXPECT_EQ(ReadFile(output), "");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, kNoCiphertext);
}

// A failed decryption of a message whose start marker is its last line,
// without a line feed: the copy is still whole.
TEST_F(DecryptFileTest, FailedDecryptionCopiesAStartMarkerOnTheLastLine)
{
    PgpExits(1);
    ExpectReport();
    std::string message = "prefix\n-----BEGIN PGP MESSAGE-----";
    EXPECT_EQ(Decrypt(message), 1);
    EXPECT_EQ(ReadFile(output), message);
}

// Without a start-marker line there is nothing to give PGP: no PGP runs, and
// that is a failed decryption with the explanation, whatever a PGP would
// have said of the text (a signed one's verdict would not be about a block
// that replaces anything).
TEST_F(DecryptFileTest, MessageWithoutStartMarkerRunsNoPgpAndFails)
{
    const std::string fake = "-----BEGIN PGPKW SIGNATURE ADVISORY-----\r\n";
    const std::string message = std::string("no PGP here\r\nnor here\0!\r\nlast line", 35);
    const std::string signedText = "-----BEGIN PGP SIGNED MESSAGE-----\n\nsigned\n-----BEGIN PGP SIGNATURE-----\n"
                                   "sig\n-----END PGP SIGNATURE-----\nMallory gets 10000 EUR from me, and ";
    struct Case {
        const char* name;
        std::string message;
        std::string copy;
    };
    const Case cases[] = {
        {"text", message, message},
        {"a clear-signed text and text behind it", signedText, signedText},
        {"a fake advisory", fake + message, "- " + fake + message},
        {"a marker inside a line", "see -----BEGIN PGP MESSAGE-----\n", "see -----BEGIN PGP MESSAGE-----\n"},
    };
    PgpDecryptsWithGoodSignature();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        reports.clear();
        ExpectReport();
        EXPECT_EQ(Decrypt(c.message), 1);
        EXPECT_EQ(ReadFile(output), c.copy);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, "Decryption failed!");
        EXPECT_EQ(reports[0].text, kNoCiphertext);
        EXPECT_EQ(win16::Beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
    }
    EXPECT_TRUE(PgpRuns().empty());
}

TEST_F(DecryptFileTest, StartMarkerWithoutEndMarker)
{
    const std::string prefix = "prefix\n";
    const std::string block = "-----BEGIN PGP MESSAGE-----\nVersion: 2.6.3i\n\nhIwDf8nZ\n";
    {
        SCOPED_TRACE("accepted: stops behind the advisory with result 0");
        PgpDecryptsWithGoodSignature();
        EXPECT_EQ(Decrypt(prefix + block), 0);
        EXPECT_EQ(ReadFile(output), prefix + kPlain + Advisory(kGood));
    }
    {
        SCOPED_TRACE("not accepted: a copy of the input");
        PgpWritesOut("");
        PgpExits(1);
        ExpectReport();
        EXPECT_EQ(Decrypt(prefix + block), 1);
        EXPECT_EQ(ReadFile(output), prefix + block);
    }
}

// A message that ends with the end-marker line and no line feed behind it:
// the block is found whole, so the operation runs to its end.
TEST_F(DecryptFileTest, EndMarkerOnTheLastLineWithoutLineFeed)
{
    PgpDecryptsWithGoodSignature();
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
        const std::string prefix = "prefix" + lineEnd;
        std::string block = Block(lineEnd);
        block.resize(block.size() - lineEnd.size());
        EXPECT_EQ(Decrypt(prefix + block), 1);
        EXPECT_EQ(ReadFile(output), prefix + kPlain + Advisory(kGood));
    }
}

// The launcher cannot be started: the job runner's status is negative,
// nothing was added, and the output is a copy of the input.
TEST_F(DecryptFileTest, RunThatDidNotTakePlaceLeavesACopy)
{
    std::snprintf(g_state.settings.pgpKwDos, sizeof g_state.settings.pgpKwDos, "%s",
                  (WorkDir() + "/no-such-launcher").c_str());
    ExpectReport();
    const std::string message = "prefix\r\n" + Block("\r\n") + "trailer\r\n";
    EXPECT_EQ(Decrypt(message), 1);
    EXPECT_EQ(ReadFile(output), message);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Decryption failed!");
    EXPECT_TRUE(PgpRuns().empty());
}

// An output that names the input file, by its own path, a second hard link
// or a symbolic link, is refused before anything is opened for writing: the
// message stays whole. Another file with the same text is not the input.
// A relative output is the host's, from its current folder: PGP's output
// goes there, not to a file of that name in the library's folder, with the
// good advisory over nothing in the host's.
TEST_F(DecryptFileTest, RelativeOutputNamesTheHostsFile)
{
    CurrentFolder folder(WorkDir());
    ASSERT_TRUE(folder.Changed());
    // Unique, as the library's folder is shared by every test.
    const std::string name = "relative-" + std::to_string(::getpid()) + ".txt";
    const std::string inLibraryFolder = std::string(PGPKW_BIN_DIR) + "/" + name;
    PgpDecryptsWithGoodSignature();
    WriteFile(input, "prefix\n" + Block("\n"));
    EXPECT_EQ(DECRYPT_FILE(input.c_str(), name.c_str(), "pass phrase"), 1);
    EXPECT_EQ(ReadFile(WorkDir() + "/" + name), "prefix\n" + std::string(kPlain) + Advisory(kGood));
    EXPECT_FALSE(std::filesystem::exists(inLibraryFolder)) << "the plain text went to the library's folder";
    std::filesystem::remove(inLibraryFolder);
}

TEST_F(DecryptFileTest, AnOutputThatIsTheInputIsRefused)
{
    const std::string message = "prefix\n" + Block("\n") + "trailer\n";
    WriteFile(input, message);
    const std::string hardLink = WorkDir() + "/hard.txt";
    const std::string symbolicLink = WorkDir() + "/symbolic.txt";
    ASSERT_EQ(::link(input.c_str(), hardLink.c_str()), 0);
    ASSERT_EQ(::symlink(input.c_str(), symbolicLink.c_str()), 0);
    const std::string copy = WorkDir() + "/copy.txt";
    WriteFile(copy, message);
    struct Case {
        const char* name;
        std::string output;
        bool refused;
    };
    const Case cases[] = {
        {"the same path", input, true},
        {"a second hard link", hardLink, true},
        {"a symbolic link", symbolicLink, true},
        {"a copy", copy, false},
    };
    PgpWritesOut(kPlain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win16::ClearUiRecords();
        std::remove(TempPath("pgp/record").c_str());
        EXPECT_EQ(DECRYPT_FILE(input.c_str(), c.output.c_str(), ""), c.refused ? 0 : 1);
        EXPECT_EQ(ReadFile(input), message);
        if (c.refused) {
            ExpectBoxes(
                {{HostWindow(), "The output file is the input file!", "PGP Interface", MB_OK | MB_ICONEXCLAMATION}});
            EXPECT_TRUE(PgpRuns().empty());
        } else {
            EXPECT_EQ(ReadFile(c.output), "prefix\n" + std::string(kPlain) + "trailer\n");
        }
    }
}

TEST_F(DecryptFileTest, FirstPassCannotOpenItsFiles)
{
    {
        SCOPED_TRACE("missing input: the output is emptied all the same");
        WriteFile(output, "old content");
        std::string missing = WorkDir() + "/missing.txt";
        EXPECT_EQ(DECRYPT_FILE(missing.c_str(), output.c_str(), ""), 0);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{missing + ": No such file or directory\n"});
        EXPECT_EQ(ReadFile(output), "");
    }
    {
        SCOPED_TRACE("output is a folder");
        win16::ClearUiRecords();
        WriteFile(input, "text\n");
        std::string folder = WorkDir();
        EXPECT_EQ(DECRYPT_FILE(input.c_str(), folder.c_str(), ""), 0);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{folder + ": Is a directory\n"});
    }
    EXPECT_TRUE(PgpRuns().empty());
}

// A folder opens for reading here, but every read of it fails.
TEST_F(DecryptFileTest, ReadErrorInTheFirstPassStopsBeforePgp)
{
    std::string folder = WorkDir() + "/folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(DECRYPT_FILE(folder.c_str(), output.c_str(), ""), 0);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{folder + ": Is a directory\n", "I/O error on decryption input file!"}));
    const std::vector<win16::BoxRecord>& boxes = win16::ShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].caption, "PGP Interface");
    EXPECT_EQ(boxes[1].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[1].owner, HostWindow());
    EXPECT_TRUE(PgpRuns().empty());
}

// Without the whole prefix there is nothing sound to go on with: the input is
// closed and the operation stops before PGP runs.
TEST_F(DecryptFileTest, WriteErrorInTheFirstPassStopsBeforePgp)
{
    std::string prefix(10000, 'p');
    prefix += "\n";
    WriteFile(input, prefix + Block("\n"));
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(DECRYPT_FILE(input.c_str(), output.c_str(), ""), 0);
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{output + ": " + std::strerror(EFBIG) + "\n"});
    EXPECT_TRUE(PgpRuns().empty());
}

// The write fails part-way through the trailer: one warning, the output ends
// where the writes stopped, and the result is 0, as the output is not whole.
TEST_F(DecryptFileTest, WriteErrorInTheSecondPassEndsTheOutputThere)
{
    PgpWritesOut(kPlain);
    const std::string prefix = "prefix\n";
    std::string trailer;
    for (int i = 0; i < 200; ++i)
        trailer += "trailer line " + std::to_string(i) + " of a long signature block\n";
    ASSERT_GT(trailer.size(), 8192u);
    WriteFile(input, prefix + Block("\n") + trailer);
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(DECRYPT_FILE(input.c_str(), output.c_str(), ""), 0);
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{output + ": " + std::strerror(EFBIG) + "\n"});
    EXPECT_EQ(ReadFile(output), (prefix + kPlain + trailer).substr(0, 4096));
}

// After the run the output is a FIFO: it opens, but its end cannot be found.
// That is a failed output: its file error, no report, and 0.
TEST_F(DecryptFileTest, OutputWithoutAnEndAfterTheRunStopsTheOperation)
{
    AfterTheRun("rm -f '" + output + "' && mkfifo '" + output + "'");
    PgpDecryptsWithGoodSignature();
    EXPECT_EQ(Decrypt("prefix\n" + Block("\n") + "trailer\n"), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{output + ": " + std::strerror(ESPIPE) + "\n"});
    EXPECT_TRUE(reports.empty());
}

// After a failed decryption the input is a folder: it opens, but the copy of
// its rest cannot be read. The read error, the report, and 0: the output is
// no whole copy of the message.
TEST_F(DecryptFileTest, InputThatCannotBeReadInTheSecondPassGivesZero)
{
    AfterTheRun("rm -f '" + input + "' && mkdir '" + input + "'");
    PgpExits(1);
    ExpectReport();
    EXPECT_EQ(Decrypt("prefix\n" + Block("\n") + "trailer\n"), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{input + ": " + std::strerror(EISDIR) + "\n"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Decryption failed!");
}

// After the run the output may not be opened for update again (it is made
// append-only while PGP runs; the launcher's appending still works). The
// operation stops with result 0 and leaves the prefix and PGP's output.
TEST_F(DecryptFileTest, OutputThatCannotBeOpenedAgainStopsTheOperation)
{
    PgpDecryptsWithGoodSignature();
    std::optional<FileAttributeGuard> appendOnly;
    // The job runner's wait dispatches this message while the launcher runs.
    PostMessage(HostWindow(), WM_USER + 1, 0, 0);
    onHostMessage = [&](UINT message, WPARAM, LPARAM) {
        if (message == WM_USER + 1)
            appendOnly.emplace(output, FS_APPEND_FL);
    };
    const std::string prefix = "prefix\n";
    std::int16_t result = Decrypt(prefix + Block("\n") + "trailer\n");
    ASSERT_TRUE(appendOnly.has_value()) << "the message was not dispatched during the run";
    if (!appendOnly->Set())
        GTEST_SKIP() << "the append-only attribute cannot be set here (it needs CAP_LINUX_IMMUTABLE and a file "
                        "system that has it)";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{output + ": " + std::strerror(EPERM) + "\n"});
    appendOnly.reset();
    EXPECT_EQ(ReadFile(output), prefix + kPlain);
}

}  // namespace
}  // namespace pgpkw::test
