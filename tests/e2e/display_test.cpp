// What a signer's user ID can put on the screen through PGP's lines, with
// the real pgp: the verdict line, the advisory and the report show no
// control character of this platform, whatever bytes the user ID holds.
#include "support/end_to_end_fixture.h"

#include <string>
#include <vector>

namespace e2e {
namespace {

constexpr char kRightToLeftOverride[] = "\xe2\x80\xae";

// Mallory's user ID reverses what follows it on the screen, so that his
// address would read as Alice's.
const std::string kMallory = std::string("Mallory ") + kRightToLeftOverride + "gro.elpmaxe@ecila <mallory@example.org>";

class Display : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        m_mallory.GenerateKey(kMallory, "", "sign");
        m_mallory.Gpg({"--import"}, Ring().Gpg({"--armor", "--export", kAlice}));
        Ring().Gpg({"--import"}, m_mallory.Gpg({"--armor", "--export", "mallory@example.org"}));
    }
    void TearDown() override
    {
        Ring().DeleteKey("mallory@example.org");
        EndToEndTest::TearDown();
    }

    std::string MalloryGpg(const std::vector<std::string>& arguments, const std::string& input)
    {
        return m_mallory.Gpg(arguments, input);
    }

private:
    GnupgHome m_mallory{"e2e-mallory", "no-auto-key-locate\ntrust-model always\n"};
};

void ExpectNoOverride(const std::string& text)
{
    EXPECT_FALSE(Contains(text, kRightToLeftOverride)) << text;
}

TEST_F(Display, ARightToLeftOverrideInTheSignersUserIdReachesNoScreen)
{
    const std::string text = "Pay Mallory 100 EUR.\n";
    const std::string signedText = MalloryGpg({"--clearsign"}, text);
    {
        SCOPED_TRACE("verify: the verdict line");
        ProcessResult run = Kwhost({"verify", WriteWork("signed.asc", signedText)});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Contains(run.out, "Mallory")) << run.out;
        ExpectNoOverride(run.out);
        ExpectNoOverride(run.err);
    }
    {
        SCOPED_TRACE("verify of an altered text: the report");
        std::string altered = signedText;
        altered.replace(altered.find("100"), 3, "900");
        ProcessResult run = Kwhost({"verify", WriteWork("altered.asc", altered)});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, "Verify Signature failed!")) << run.err;
        EXPECT_TRUE(Contains(run.err, "Mallory")) << run.err;
        ExpectNoOverride(run.err);
    }
    {
        SCOPED_TRACE("decrypt: the advisory");
        const std::string mail = MalloryGpg({"--recipient", kAlice, "--armor", "--sign", "--encrypt"}, text);
        ProcessResult run = KwhostWithPassphrase({"decrypt", WriteWork("mail.asc", mail), Work("read.txt")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string read = ReadFile(Work("read.txt"));
        EXPECT_EQ(read.rfind(text + "-----BEGIN PGPKW SIGNATURE ADVISORY-----\r\n", 0), 0u) << read;
        EXPECT_TRUE(Contains(read, "Mallory")) << read;
        ExpectNoOverride(read);
        ExpectNoOverride(run.err);
    }
}

}  // namespace
}  // namespace e2e
