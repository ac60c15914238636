// kwpgp's signature verdicts on its throwaway key ring: one table of signed
// and encrypted messages, each with the exit status, the text on standard
// output, the verdict lines in order, and a line that must say why.
#include "support/kwpgp_ring.h"
#include "support/process.h"

#include <gtest/gtest.h>

namespace kwpgp_test {
namespace {

constexpr char kUncertified[] = "Note: the key is not certified with a trusted signature.";

struct VerdictCase {
    const char* name;
    std::string Messages::*message;
    int exitCode;
    std::string text;  // on standard output
    std::vector<SignerLine> verdictLines;
    std::vector<std::string> reasons;  // lines that must be there too
    std::vector<std::string> absent;   // lines that must not be there
};

void PrintTo(const VerdictCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::string kTampered = "Meet me at nine.\n";

// What the imitators' user IDs look like, escaped and cut to the line.
const SignerLine kNewlineImitatorShown = GoodLine(kNewlineImitator, "x\\x0aGood signature fro...");
const SignerLine kPaddedImitatorShown = GoodLine(kPaddedImitator, std::string(23, 'x') + "...");

const VerdictCase kCases[] = {
    {"Good", &Messages::aliceSigned, 0, kText, {kAliceGood}, {}, {kUncertified}},
    {"BadSignature",
     &Messages::aliceTampered,
     30,
     kTampered,
     {BadLine(kAlice, "Alice Test <ali...")},
     {"The signature doesn't match the file contents."},
     {}},
    {"NoKey", &Messages::bobSigned, 11, kText, {kNoKey}, {}, {}},
    {"GoodButNotCertified",
     &Messages::carolSigned,
     0,
     kText,
     {GoodLine(kCarol, "Carol Test <carol@exa...", "UNCERTIFIED")},
     {kUncertified},
     {}},
    // The look-alike of Alice reads as nobody else: another key ID, not
    // certified, and marked.
    {"LookAlikeUserId",
     &Messages::lookAlikeSigned,
     0,
     kText,
     {GoodLine(kAliceLookAlike, "\xd0\x90lice Tes...", "UNCERTIFIED LOOK-ALIKE")},
     {kUncertified},
     {}},
    {"RevokedKey",
     &Messages::mallorySigned,
     30,
     kText,
     {BadLine(kMallory, "Mallory Test ...", "UNCERTIFIED")},
     {"The signer's key has been revoked."},
     {}},
    {"RevokedSigningSubkey",
     &Messages::ritaSigned,
     30,
     kText,
     {BadLine(kRita, "Rita Test <rita...")},
     {"The signer's key has been revoked."},
     {}},
    {"KeyExpiredSinceItSigned",
     &Messages::edSigned,
     0,
     kText,
     {GoodLine(kEd, "Ed Test <ed@example.org>", "UNCERTIFIED")},
     {},
     {}},
    {"KeyHadExpiredWhenItSigned",
     &Messages::faySigned,
     30,
     kText,
     {BadLine(kFay, "Fay Test <fay...", "UNCERTIFIED")},
     {},
     {}},
    {"PrimaryKeyHadExpiredWhenTheSubkeySigned",
     &Messages::piaSigned,
     30,
     kText,
     {BadLine(kPia, "Pia Test <pia...", "UNCERTIFIED")},
     {},
     {}},
    {"ExpiredSignature", &Messages::daveSigned, 30, kText, {BadLine(kDave, "Dave Test <dave...")}, {}, {}},
    {"TwoGoodSignatures",
     &Messages::aliceAndDaveSigned,
     0,
     kText,
     {kAliceGood, GoodLine(kDave, "Dave Test <dave@example...")},
     {},
     {}},
    {"GoodAndRevokedSignatures",
     &Messages::aliceAndMallorySigned,
     30,
     kText,
     {kAliceGood, BadLine(kMallory, "Mallory Test ...", "UNCERTIFIED")},
     {"The signer's key has been revoked."},
     {}},
    {"UserIdWithALineBreakAndAVerdict", &Messages::newlineImitatorSigned, 0, kText, {kNewlineImitatorShown}, {}, {}},
    {"UserIdPaddedToAPieceBoundary", &Messages::paddedImitatorSigned, 0, kText, {kPaddedImitatorShown}, {}, {}},
    {"SignedAndEncrypted", &Messages::signedAndEncryptedByAlice, 0, kText, {kAliceGood}, {}, {}},
    // The text of a message whose signer is unknown is still delivered.
    {"EncryptedBySomeoneUnknown", &Messages::bobSignedEncryptedToAlice, 11, kText, {kNoKey}, {}, {}},
    {"EncryptedWithoutSignature", &Messages::encryptedToAlice, 0, kText, {}, {}, {}},
};

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, FilterSaysEachVerdictAndExitsByTheWorst)
{
    const VerdictCase& row = GetParam();
    ProcessResult run = RunKwpgp({{"+bat", "-f"}, SharedRing().Mail().*row.message, kAlicePassphrase});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
    EXPECT_EQ(run.out, row.text);
    ExpectOrderlyMessages(run.err, LinesOf(row.verdictLines));
    std::vector<std::string> lines = Lines(run.err);
    for (const std::string& reason : row.reasons)
        EXPECT_NE(std::find(lines.begin(), lines.end(), reason), lines.end()) << reason << " in:\n" << run.err;
    for (const std::string& absent : row.absent)
        EXPECT_EQ(std::find(lines.begin(), lines.end(), absent), lines.end()) << absent << " in:\n" << run.err;
}

INSTANTIATE_TEST_SUITE_P(Kwpgp, Verdicts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<VerdictCase>& info) {
                             return std::string(info.param.name);
                         });

// The look-alike's line and Alice's differ before the user ID, in the 80
// characters that the library keeps.
TEST(VerdictLine, TellsALookAlikeFromTheRealSigner)
{
    std::string real = RunKwpgp({{"+bat", "-f"}, SharedRing().Mail().aliceSigned}).err;
    std::string lookAlike = RunKwpgp({{"+bat", "-f"}, SharedRing().Mail().lookAlikeSigned}).err;
    std::vector<std::string> realLines = VerdictLines(real);
    std::vector<std::string> lookAlikeLines = VerdictLines(lookAlike);
    ASSERT_EQ(realLines.size(), 1u) << real;
    ASSERT_EQ(lookAlikeLines.size(), 1u) << lookAlike;
    std::size_t userIdAt = realLines[0].find('"');
    ASSERT_NE(userIdAt, std::string::npos);
    EXPECT_NE(realLines[0].substr(0, userIdAt), lookAlikeLines[0].substr(0, lookAlikeLines[0].find('"')));
    EXPECT_LE(lookAlikeLines[0].size(), 80u);
}

// Text in front of or behind the PGP block, beyond blank lines, is signed by
// nobody: a good verdict says PARTIAL and exits 1, and a line counts the
// bytes. Blank lines around the block change nothing.
TEST(VerdictLine, SaysWhenTextOutsideTheBlockIsUnsigned)
{
    const Messages& mail = SharedRing().Mail();
    const std::string partial = LineOf(GoodLine(kAlice, "Alice Test <ali...", "certified PARTIAL"));
    struct PartCase {
        const char* name;
        std::string input;
        std::size_t outside;  // bytes; none: a whole verdict
    };
    const std::string added = "Mallory gets 10000 EUR from me, and ";
    for (const PartCase& row :
         {PartCase{"text behind", mail.aliceSigned + "\n" + added, added.size()},
          PartCase{"text in front", "I, Alice, agree:\n" + mail.aliceSigned, 17},
          PartCase{"a line of blanks in front", " \t\r\n\n" + mail.aliceSigned + "\r\n\n", 0},
          PartCase{"signed and encrypted, text behind", mail.signedAndEncryptedByAlice + "P.S. and more\n", 14}}) {
        ProcessResult run = RunKwpgp({{"+bat", "-f"}, row.input, kAlicePassphrase});
        std::vector<std::string> lines = VerdictLines(run.err);
        ASSERT_FALSE(lines.empty()) << row.name << run.err;
        if (row.outside == 0) {
            EXPECT_EQ(run.exitCode, 0) << row.name << run.err;
            EXPECT_EQ(lines[0], LineOf(kAliceGood)) << row.name;
            EXPECT_FALSE(Contains(run.err, "outside")) << row.name << run.err;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << row.name << run.err;
        EXPECT_EQ(run.out.rfind(kText, 0), 0u) << row.name << run.out;
        for (const std::string& line : lines)
            EXPECT_EQ(line, partial) << row.name;
        EXPECT_TRUE(Contains(run.err, "\nWARNING: " + std::to_string(row.outside) +
                                          " bytes of the input are outside the PGP block, unsigned.\n"))
            << row.name << run.err;
        ExpectOrderlyMessages(run.err, lines);
    }
    // A bad signature stays bad, whatever stands around it.
    ProcessResult bad = RunKwpgp({{"+bat", "-f"}, "Note:\n" + mail.aliceTampered});
    EXPECT_EQ(bad.exitCode, 30) << bad.err;
    ExpectOrderlyMessages(bad.err, {LineOf(BadLine(kAlice, "Alice Test <ali..."))});
}

// The lines that say why carry dates; they are checked by their start.
TEST(VerdictReasons, ExpiryLinesNameTheDates)
{
    struct ReasonCase {
        std::string Messages::*message;
        const char* start;
    };
    for (const ReasonCase& row : {ReasonCase{&Messages::edSigned, "Note: the signer's key has expired since, on "},
                                  ReasonCase{&Messages::faySigned, "The signer's key had expired when it signed, on "},
                                  ReasonCase{&Messages::piaSigned, "The signer's key had expired when it signed, on "},
                                  ReasonCase{&Messages::daveSigned, "The signature expired on "}}) {
        ProcessResult run = RunKwpgp({{"+bat", "-f"}, SharedRing().Mail().*row.message});
        bool found = false;
        for (const std::string& line : Lines(run.err))
            found = found || (line.rfind(row.start, 0) == 0 && line.ends_with(" UTC."));
        EXPECT_TRUE(found) << row.start << " in:\n" << run.err;
    }
}

}  // namespace
}  // namespace kwpgp_test
