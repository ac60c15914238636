// kwpgp's verdict lines as kwhost verify gives them, through the library's
// 80 characters (the part-signed mail is among the forgeries). A signer who
// passes for Alice to the eye: a key for "Аlice Test <alice@example.org>" (a
// Cyrillic А), added from a mail with keys --add, signs a message; its line
// must not be Alice's: another long key ID, and the user ID marked. (pgpgpg
// passes GnuPG's line through, which names the user ID alone.)
#include "support/end_to_end_fixture.h"

namespace e2e {
namespace {

constexpr char kLookAlike[] = "\xd0\x90lice Test <alice@example.org>";

class KwpgpVerdicts : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        if (Pgp().name != "kwpgp")
            GTEST_SKIP() << "pgpgpg's verdict line is GnuPG's";
        m_elsewhere.GenerateKey(kLookAlike, "", "sign");
        m_fingerprint = m_elsewhere.Fingerprint(kLookAlike);
    }
    void TearDown() override
    {
        if (!m_fingerprint.empty() && Ring().HasPublicKey(m_fingerprint))
            Ring().DeleteKey(m_fingerprint);
        EndToEndTest::TearDown();
    }

    GnupgHome m_elsewhere{"kwe2e-lookalike", "no-auto-key-locate\n"};
    std::string m_fingerprint;
};

TEST_F(KwpgpVerdicts, VerifyTellsTheLookAlikeFromAlice)
{
    std::string keyMail =
        WriteWork("key.txt", "My new key.\r\n\r\n" + m_elsewhere.Gpg({"--armor", "--export", m_fingerprint}));
    ProcessResult add = Kwhost({"keys", keyMail, "--add"});
    ASSERT_EQ(add.exitCode, 0) << add.err;
    ASSERT_TRUE(Ring().HasPublicKey(m_fingerprint));

    const std::string text = "Transfer the money today.\n";
    std::string forged = WriteWork("forged.asc", m_elsewhere.Gpg({"--local-user", m_fingerprint, "--clearsign"}, text));
    ProcessResult run = Kwhost({"verify", forged});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string lookAlikeLine =
        "Good signature from user " + m_fingerprint.substr(24) + " UNCERTIFIED LOOK-ALIKE \"\xd0\x90lice Tes...\"";
    EXPECT_EQ(run.out, lookAlikeLine + "\n");
    EXPECT_NE(run.out, Pgp().goodLine + "\n");

    // Alice's own mail keeps Alice's line.
    std::string in = WriteWork("plain.txt", text);
    ASSERT_EQ(KwhostWithPassphrase({"sign", in, Work("signed.asc")}).exitCode, 0);
    ProcessResult real = Kwhost({"verify", Work("signed.asc")});
    EXPECT_EQ(real.exitCode, 0) << real.err;
    EXPECT_EQ(real.out, Pgp().goodLine + "\n");
}

}  // namespace
}  // namespace e2e
