// Taking a public key out of a mail into the key ring, and looking it up,
// through kwhost's key management dialog with the real pgp.
#include "support/end_to_end_fixture.h"
#include "support/openpgp_packets.h"

#include <sstream>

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

// The key IDs of the primary keys in gpg's listing in colons: the fifth
// field of each "pub" line.
std::vector<std::string> KeyIds(const std::string& listing)
{
    std::vector<std::string> keyIds;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("pub:", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 5; ++i)
            std::getline(fields, field, ':');
        keyIds.push_back(field);
    }
    return keyIds;
}

// GnuPG passes over keys without a user ID; the report says so of each, by
// its key ID and with GnuPG's reason, and the ring gains nothing.
TEST_F(Keys, KeysWithoutAUserIdAreReportedAsNotAdded)
{
    const std::string block = KeysWithoutUserIds(12);
    const std::vector<std::string> inBlock = KeyIds(Ring().Gpg({"--with-colons", "--show-keys"}, block));
    ASSERT_EQ(inBlock.size(), 12u);
    const std::string before = Ring().Gpg({"--with-colons", "--list-keys"});

    ProcessResult add = Kwhost({"keys", WriteWork("mail.txt", "My keys:\r\n\r\n" + block), "--add"});
    EXPECT_EQ(add.exitCode, 0) << add.err;
    EXPECT_TRUE(Contains(add.err, "Add Public Key to Key Ring")) << add.err;
    for (const std::string& keyId : inBlock) {
        std::size_t at = add.err.find(keyId);
        ASSERT_NE(at, std::string::npos) << keyId << "\n" << add.err;
        std::string line = add.err.substr(at, add.err.find('\n', at) - at);
        EXPECT_TRUE(Contains(line, "new key but contains no user ID - skipped")) << line;
        EXPECT_FALSE(Contains(line, "changed")) << line;
    }
    // And the count: kwpgp's own, or GnuPG's that pgpgpg passes through.
    const std::string count = Pgp().name == "kwpgp"
                                  ? "  12 keys in the file: 0 added, 0 changed, 0 already there, 12 not added.\n"
                                  : "w/o user IDs: 12\n";
    EXPECT_TRUE(Contains(add.err, count)) << add.err;
    EXPECT_EQ(Ring().Gpg({"--with-colons", "--list-keys"}), before);
}

}  // namespace
}  // namespace e2e
