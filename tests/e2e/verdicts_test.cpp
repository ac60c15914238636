// The signature verdicts that a user sees through kwhost with the real pgp:
// good, bad, missing key and wrong pass phrase, also for a user whose locale
// is not English.
#include "support/end_to_end_fixture.h"

namespace e2e {
namespace {

constexpr char kBody[] = "Meet me at noon.\n";

enum class Mail { SignedByAlice, Tampered, SignedByBob };
// A verdict line of the PGP under test.
enum class Line { None, Good, Bad, NoKey };

std::string TextOf(Line line)
{
    switch (line) {
    case Line::Good:
        return TestedPgp().goodLine;
    case Line::Bad:
        return TestedPgp().badLine;
    case Line::NoKey:
        return TestedPgp().noKeyLine;
    case Line::None:
        break;
    }
    return "";
}

struct VerdictCase {
    const char* name;
    Mail mail;
    std::vector<std::string> environment;
    int exitCode;
    Line line;        // printed by kwhost verify
    Line reportLine;  // in the report "Verify Signature failed!"
};

void PrintTo(const VerdictCase& row, std::ostream* out)
{
    *out << row.name;
}

class Verdicts : public EndToEndTest, public ::testing::WithParamInterface<VerdictCase> {
protected:
    std::string MailFor(Mail mail)
    {
        if (mail == Mail::SignedByBob)
            return WriteWork("bob.asc", Ring().BobSignedMessage());
        std::string in = WriteWork("plain.txt", kBody);
        ProcessResult sign = KwhostWithPassphrase({"sign", in, Work("signed.asc")});
        EXPECT_EQ(sign.exitCode, 0) << sign.err;
        std::string text = ReadFile(Work("signed.asc"));
        if (mail == Mail::Tampered) {
            std::size_t at = text.find("noon");
            EXPECT_NE(at, std::string::npos) << text;
            text.replace(at, 4, "nine");
        }
        return WriteWork("mail.asc", text);
    }
};

TEST_P(Verdicts, VerifyGivesTheVerdictLineAndStatus)
{
    const VerdictCase& verdict = GetParam();
    std::string mail = MailFor(verdict.mail);
    ProcessResult run = Kwhost({"verify", mail}, {std::nullopt, verdict.environment});
    ExpectVerdict(run, verdict.exitCode, TextOf(verdict.line), TextOf(verdict.reportLine));
}

const std::vector<std::string> kGerman = {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"};
// No LC_ALL: the language comes from LANG and the LANGUAGE list.
const std::vector<std::string> kGermanByLanguage = {"LANG=de_DE.UTF-8", "LANGUAGE=de"};

// pgpgpg exits 30 for a bad signature and 11 for a missing key, and kwpgp
// does the same. VERIFY_SIGNATURE
// takes only the statuses 0 and 1 on to the verdict, so for these two the
// user sees the report "Verify Signature failed!" with GnuPG's line in it;
// kwhost takes the verdict line from that report and exits 1 (bad) or 4 (no
// key).
INSTANTIATE_TEST_SUITE_P(
    RealPgp, Verdicts,
    ::testing::Values(VerdictCase{"Good", Mail::SignedByAlice, {}, 0, Line::Good, Line::None},
                      VerdictCase{"Bad", Mail::Tampered, {}, 1, Line::Bad, Line::Bad},
                      VerdictCase{"MissingKey", Mail::SignedByBob, {}, 4, Line::NoKey, Line::NoKey},
                      // GnuPG speaks the user's language; the verdict settings
                      // match its English lines, so PGP's message language is
                      // fixed on the way to PGP.
                      VerdictCase{"GoodForAGermanUser", Mail::SignedByAlice, kGerman, 0, Line::Good, Line::None},
                      VerdictCase{"BadForAGermanUser", Mail::Tampered, kGerman, 1, Line::Bad, Line::Bad},
                      VerdictCase{"MissingKeyForAGermanUser", Mail::SignedByBob, kGerman, 4, Line::NoKey, Line::NoKey},
                      VerdictCase{"GoodForAGermanLanguageList", Mail::SignedByAlice, kGermanByLanguage, 0, Line::Good,
                                  Line::None}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

// The German cases prove something only where GnuPG does speak German to
// such a user, which needs the locale generated (scripts/setup does it).
TEST_F(EndToEndTest, GnupgItselfSpeaksGermanToTheGermanUser)
{
    std::string mail = WriteWork("bob.asc", Ring().BobSignedMessage());
    for (const std::vector<std::string>& german : {kGerman, kGermanByLanguage}) {
        ProcessRequest request;
        request.argv = {pgpkw::test::FindOnPath("gpg"), "--batch", "--verify", mail};
        request.environment = {"GNUPGHOME=" + Ring().Home(), "PATH=/usr/bin:/bin"};
        request.environment.insert(request.environment.end(), german.begin(), german.end());
        ProcessResult run = RunProcess(request);
        EXPECT_TRUE(Contains(run.err, "gpg: Signatur kann nicht gepr\xc3\xbc"
                                      "ft werden"))
            << ::testing::PrintToString(german) << ":\n"
            << run.err;
        EXPECT_FALSE(Contains(run.err, "gpg: Can't check signature: No public key")) << run.err;
    }
}

// Decrypting mail that Bob signed and encrypted to Alice: pgp exits 11 for
// the unknown signer, but its output is accepted, and the advisory carries
// the missing-key line.
TEST_F(EndToEndTest, DecryptOfMailFromAnUnknownSignerGivesTheMissingKeyAdvisory)
{
    std::string mail = WriteWork("bob.asc", Ring().BobSignedEncryptedToAlice());
    ProcessResult run = KwhostWithPassphrase({"decrypt", mail, Work("read.txt")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(Contains(run.err, "failed")) << run.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), std::string("A secret word from Bob.\n") +
                                              "-----BEGIN PGPKW SIGNATURE ADVISORY-----\r\n" + Pgp().noKeyLine +
                                              "\r\n-----END PGPKW SIGNATURE ADVISORY-----\r\n");
}

class WrongPassphrase : public EndToEndTest {};

TEST_F(WrongPassphrase, SignFailsWithTheReportAndNoOutput)
{
    std::string in = WriteWork("plain.txt", kBody);
    ProcessResult run = KwhostWithPassphrase({"sign", in, Work("signed.asc")}, "not alice's pass phrase");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.err, "Sign File failed!")) << run.err;
    EXPECT_TRUE(Contains(run.err, Pgp().wrongPassphraseOnSign)) << run.err;
    EXPECT_FALSE(FileExists(Work("signed.asc")));
}

// DECRYPT_FILE reports the failure and writes the mail through unchanged,
// and gives 1 for that; kwhost sees the report and exits 1, the copy kept.
TEST_F(WrongPassphrase, DecryptReportsTheFailureAndCopiesTheMessage)
{
    std::string in = WriteWork("plain.txt", kBody);
    ASSERT_EQ(KwhostWithPassphrase({"sign", in, Work("signed.asc"), "--to", "alice@example.org", "--encrypt"}).exitCode,
              0);

    ProcessResult run = KwhostWithPassphrase({"decrypt", Work("signed.asc"), Work("read.txt")}, "wrong");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "Decryption failed!")) << run.err;
    EXPECT_TRUE(Contains(run.err, Pgp().wrongPassphraseOnDecrypt)) << run.err;
    EXPECT_EQ(ReadFile(Work("read.txt")), ReadFile(Work("signed.asc")));
}

}  // namespace
}  // namespace e2e
