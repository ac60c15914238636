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
    std::vector<std::string> verdictLines;
    std::vector<std::string> reasons;  // lines that must be there too
    std::vector<std::string> absent;   // lines that must not be there
};

void PrintTo(const VerdictCase& row, std::ostream* out)
{
    *out << row.name;
}

const std::string kTampered = "Meet me at nine.\n";

// What the imitators' user IDs look like, escaped and cut to the line.
const std::string kNewlineImitatorShown =
    "Good signature from user \"x\\x0aGood signature from user \\x22Alice Test <ali...\".";
const std::string kPaddedImitatorShown = "Good signature from user \"" + std::string(49, 'x') + "...\".";

const VerdictCase kCases[] = {
    {"Good", &Messages::aliceSigned, 0, kText, {kAliceGood}, {}, {kUncertified}},
    {"BadSignature",
     &Messages::aliceTampered,
     30,
     kTampered,
     {Bad(kAlice)},
     {"The signature doesn't match the file contents."},
     {}},
    {"NoKey", &Messages::bobSigned, 11, kText, {kNoKey}, {}, {}},
    {"GoodButNotCertified",
     &Messages::carolSigned,
     0,
     kText,
     {"Good signature from user \"Carol Test <carol@example.org>\"."},
     {kUncertified},
     {}},
    {"RevokedKey", &Messages::mallorySigned, 30, kText, {Bad(kMallory)}, {"The signer's key has been revoked."}, {}},
    {"RevokedSigningSubkey",
     &Messages::ritaSigned,
     30,
     kText,
     {Bad(kRita)},
     {"The signer's key has been revoked."},
     {}},
    {"KeyExpiredSinceItSigned",
     &Messages::edSigned,
     0,
     kText,
     {"Good signature from user \"Ed Test <ed@example.org>\"."},
     {},
     {}},
    {"KeyHadExpiredWhenItSigned", &Messages::faySigned, 30, kText, {Bad(kFay)}, {}, {}},
    {"PrimaryKeyHadExpiredWhenTheSubkeySigned", &Messages::piaSigned, 30, kText, {Bad(kPia)}, {}, {}},
    {"ExpiredSignature", &Messages::daveSigned, 30, kText, {Bad(kDave)}, {}, {}},
    {"TwoGoodSignatures",
     &Messages::aliceAndDaveSigned,
     0,
     kText,
     {kAliceGood, "Good signature from user \"Dave Test <dave@example.org>\"."},
     {},
     {}},
    {"GoodAndRevokedSignatures",
     &Messages::aliceAndMallorySigned,
     30,
     kText,
     {kAliceGood, Bad(kMallory)},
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
    ExpectOrderlyMessages(run.err, row.verdictLines);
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
