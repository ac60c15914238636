// Taking a public key out of a mail into the key ring, and looking it up,
// through kwhost's key management dialog with the real pgp.
#include "support/kwhost_fixture.h"

namespace e2e {
namespace {

constexpr char kCarol[] = "carol@example.org";

class Keys : public EndToEndTest {
protected:
    void TearDown() override
    {
        // The ring is shared by the whole program: Carol leaves it again.
        if (Ring().HasPublicKey(kCarol))
            Ring().DeleteKey(kCarol);
        EndToEndTest::TearDown();
    }
};

TEST_F(Keys, AKeyBlockMailedInAMessageIsAddedAndThenFound)
{
    ASSERT_FALSE(Ring().HasPublicKey(kCarol));
    std::string mail =
        WriteWork("mail.txt", "Hello, here is my key.\r\n\r\n" + Ring().CarolKeyBlock() + "\r\nCarol\r\n");

    ProcessResult add = Kwhost({"keys", mail, "--add"});
    EXPECT_EQ(add.exitCode, 0) << add.err;
    EXPECT_TRUE(Contains(add.err, "Add Public Key to Key Ring")) << add.err;
    // PGP's answer is in the report (pgpgpg's is GnuPG's, on standard error).
    EXPECT_TRUE(Contains(add.err, "  " + Pgp().carolAddedStart)) << add.err;
    EXPECT_TRUE(Contains(add.err, Pgp().carolAdded)) << add.err;
    EXPECT_TRUE(Ring().HasPublicKey(kCarol));

    ProcessResult check = Kwhost({"keys", mail, "--check", kCarol});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_TRUE(Contains(check.err, "Check Key Ring for Public Key")) << check.err;
    // The report shows PGP's listing of the key.
    EXPECT_TRUE(Contains(check.err, "Carol Test <carol@example.org>")) << check.err;
}

TEST_F(Keys, CheckForAUserIdThatIsNotOnTheRingShowsThatItWasNotFound)
{
    std::string mail = WriteWork("mail.txt", "Hello, here is my key.\n\n" + Ring().CarolKeyBlock());
    ProcessResult check = Kwhost({"keys", mail, "--check", kCarol});
    EXPECT_EQ(check.exitCode, 4) << check.err;
    EXPECT_TRUE(Contains(check.err, "Check Key Ring for Public Key")) << check.err;
    EXPECT_FALSE(Contains(check.err, "Carol Test <carol@example.org>")) << check.err;
    EXPECT_TRUE(Contains(check.err, "  " + Pgp().carolNotFoundLine + "\n")) << check.err;
    EXPECT_TRUE(Contains(check.err, "kwhost: keys --check: no key on the key ring matches \"carol@example.org\"\n"))
        << check.err;
    EXPECT_FALSE(Ring().HasPublicKey(kCarol));
}

}  // namespace
}  // namespace e2e
