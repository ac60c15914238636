// The listing ahead of a check, in this process over the shared ring: which
// of GPGME's names of signing keys it covers, and the keys it holds; and the
// listing that a decryption's status lines start.
#include "gpgmecontext.h"
#include "signatures.h"
#include "statuslisting.h"
#include "support/kwpgp_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kwpgp_test {
namespace {

using pgpkw::kwpgp::AdvanceListing;

// Tests an early key listing got in two ways: an AdvanceListing built straight from key IDs, and
// one that a StatusListing starts while it is fed status lines. The fixture points GNUPGHOME at
// the shared ring before it initialises GPGME, so the fingerprints that the tests expect come from
// the ring that the listing reads. What a listing holds is mostly asked through Covers, which
// judges a whole set of names at once; Collect hands over the keys, a single time.
class AdvanceListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("GNUPGHOME", SharedRing().Home().Home().c_str(), 1);
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no listing is tried on
        // a GPGME that did not start.
        ASSERT_TRUE(pgpkw::kwpgp::InitGpgme(error)) << error;
    }
    static std::string Fingerprint(const char* userId) { return SharedRing().Home().Fingerprint(userId); }
    // The last 16 digits: offset 24 of a 40-digit fingerprint. With fewer than 16 characters the
    // subtraction wraps and substr throws.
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
    // One name outside the listing makes the whole answer false, so {alice, rita} fails although
    // alice is listed. The last 8 digits of her fingerprint are too few to count as her name.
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
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(std::string(keys.front()->subkeys->fpr), alice);
    // Collected once.
    EXPECT_FALSE(ahead.Collect(keys));
}

TEST_F(AdvanceListingTest, NothingStartsForNoKeyIds)
{
    AdvanceListing none({});
    // With no key IDs not even the empty set is covered, whereas the listing for alice covers it.
    EXPECT_FALSE(none.Covers({}));
    std::vector<pgpkw::kwpgp::Key> keys;
    EXPECT_FALSE(none.Collect(keys));
}

struct StatusLine {
    const char* keyword;
    std::string arguments;
};

// ERRSIG's arguments: key ID, key algorithm, hash algorithm, class, time,
// reason.
std::string ErrorArguments(const std::string& keyId, const char* reason)
{
    // Only the key ID and the last field vary; with "4" there the row below expects a listing,
    // with "9" it expects none for that key.
    return keyId + " 22 10 00 1798230171 " + reason;
}

TEST_F(AdvanceListingTest, ADecryptionsStatusLinesStartTheListingOnceTheyHaveNamedEverySigner)
{
    const std::string alice = Fingerprint(kAlice);
    const std::string rita = Fingerprint(kRita);
    const std::string aliceId = KeyIdOf(alice);
    const std::string ritaId = KeyIdOf(rita);
    const std::string carol = Fingerprint(kCarol);
    const StatusLine okay{"DECRYPTION_OKAY", ""};
    const StatusLine aliceGood{"GOODSIG", aliceId + " Alice Test <alice@example.org>"};
    // A key not on the ring is merely left out, so alice beside it is still listed. A word that
    // cannot be read as a key ID rules out the listing altogether: the lower-case row starts none
    // although a good line for alice follows.
    const struct {
        const char* name;
        std::vector<StatusLine> lines;
        bool started;
        std::vector<std::string> covered;  // names the listing must cover, when it started
    } cases[] = {
        {"one good signature", {{"NEWSIG", ""}, aliceGood, {"VALIDSIG", alice + " 2026-12-25"}, okay}, true, {alice}},
        {"each kind of checked signature",
         {aliceGood, {"BADSIG", ritaId + " Rita"}, {"EXPKEYSIG", ritaId + " Rita"}, okay},
         true,
         {alice, rita}},
        {"a signature that could not be checked", {{"ERRSIG", ErrorArguments(ritaId, "4")}, okay}, true, {rita}},
        {"no decryption said", {aliceGood, {"END_DECRYPTION", ""}}, false, {}},
        {"no signature", {{"PLAINTEXT", "62 0"}, okay}, false, {}},
        // GnuPG did not find it: nothing to list.
        {"a key not on the ring", {{"ERRSIG", ErrorArguments(ritaId, "9")}, okay}, false, {}},
        {"a key not on the ring beside one that is",
         {{"ERRSIG", ErrorArguments(ritaId, "9")}, aliceGood, okay},
         true,
         {alice}},
        // A form not read here, or a word that is no key ID at all: the
        // listing after the check lists what GPGME reports.
        {"a fingerprint", {{"GOODSIG", alice + " Alice"}, okay}, false, {}},
        {"lower-case digits", {{"GOODSIG", "abcdef0123456789 Alice"}, aliceGood, okay}, false, {}},
        {"a command", {{"GOODSIG", "$(touch x);rm -r Alice"}, okay}, false, {}},
        {"nothing", {{"GOODSIG", ""}, okay}, false, {}},
        {"a signature named after the listing started",
         {aliceGood, okay, {"GOODSIG", ritaId + " Rita"}, okay},
         true,
         {alice}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh object for each row, since the lines noted add up.
        pgpkw::kwpgp::StatusListing listing;
        for (const StatusLine& line : row.lines)
            listing.Note(line.keyword, line.arguments.c_str());
        AdvanceListing* started = listing.Started();
        ASSERT_EQ(started != nullptr, row.started);
        if (started != nullptr) {
            EXPECT_TRUE(started->Covers(row.covered));
            // Only what the status lines named.
            EXPECT_FALSE(started->Covers({carol}));
        }
    }
}

TEST_F(AdvanceListingTest, NoListingForMoreSignaturesThanAreJudged)
{
    // Tries both sides of the limit: exactly kMostSignatures still starts a listing, one more does
    // not. Each line names the same key, so it is signatures that count, not different keys.
    for (std::size_t count : {pgpkw::kwpgp::kMostSignatures, pgpkw::kwpgp::kMostSignatures + 1}) {
        pgpkw::kwpgp::StatusListing listing;
        for (std::size_t i = 0; i < count; ++i)
            listing.Note("GOODSIG", (KeyIdOf(Fingerprint(kAlice)) + " Alice").c_str());
        listing.Note("DECRYPTION_OKAY", "");
        EXPECT_EQ(listing.Started() != nullptr, count <= pgpkw::kwpgp::kMostSignatures) << count;
    }
}

}  // namespace
}  // namespace kwpgp_test
