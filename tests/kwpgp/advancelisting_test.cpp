// The listing ahead of a check, in this process over the shared ring: which
// of GPGME's names of signing keys it covers, and the keys it holds.
#include "gpgmecontext.h"
#include "signatures.h"
#include "support/kwpgp_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kwpgp_test {
namespace {

using pgpkw::kwpgp::AdvanceListing;

class AdvanceListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("GNUPGHOME", SharedRing().Home().Home().c_str(), 1);
        std::string error;
        ASSERT_TRUE(pgpkw::kwpgp::InitGpgme(error)) << error;
    }
    static std::string Fingerprint(const char* userId) { return SharedRing().Home().Fingerprint(userId); }
    static std::string KeyIdOf(const std::string& fingerprint) { return fingerprint.substr(fingerprint.size() - 16); }
};

TEST_F(AdvanceListingTest, CoversTheNamesOfTheKeysWhoseKeyIdsItListed)
{
    const std::string alice = Fingerprint(kAlice);
    const std::string rita = Fingerprint(kRita);
    std::string aliceLower = alice;
    std::transform(aliceLower.begin(), aliceLower.end(), aliceLower.begin(),
                   [](unsigned char digit) { return std::tolower(digit); });
    AdvanceListing ahead({KeyIdOf(alice)});
    const struct {
        const char* name;
        std::vector<std::string> names;
        bool covered;
    } cases[] = {
        {"the fingerprint", {alice}, true},
        {"in lower case", {aliceLower}, true},
        {"the key ID", {KeyIdOf(alice)}, true},
        {"no names", {}, true},
        {"another key", {rita}, false},
        {"one of two", {alice, rita}, false},
        {"a short key ID", {alice.substr(alice.size() - 8)}, false},
        {"no hex digits", {"ALICE TEST <ALICE@EXAMPLE.ORG>"}, false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ahead.Covers(row.names), row.covered) << row.name;
    std::vector<pgpkw::kwpgp::Key> keys;
    ASSERT_TRUE(ahead.Collect(keys));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(std::string(keys.front()->subkeys->fpr), alice);
    // Collected once.
    EXPECT_FALSE(ahead.Collect(keys));
}

TEST_F(AdvanceListingTest, NothingStartsForNoKeyIds)
{
    AdvanceListing none({});
    EXPECT_FALSE(none.Covers({}));
    std::vector<pgpkw::kwpgp::Key> keys;
    EXPECT_FALSE(none.Collect(keys));
}

}  // namespace
}  // namespace kwpgp_test
