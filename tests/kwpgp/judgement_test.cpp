// Judging a signature from what GPGME reports and what the key ring says:
// the rules, one row each, without GnuPG.
#include "signatures.h"

#include <gtest/gtest.h>

namespace pgpkw::kwpgp {
namespace {

// The tests pass this fixed time to JudgeSignature instead of the clock, so the dates in the
// expected lines can be literals. It is 2033-05-18 03:33:20 UTC, and a row's date is found by
// stepping whole days from it.
constexpr std::time_t kNow = 2000000000;
constexpr long kDay = 86400;

// A signature that passes each rule, made three days before kNow. The status, summary, expiry
// times, revocation and partial flags keep the defaults of SignatureFacts, and the "good,
// certified" row depends on those defaults raising no objection.
SignatureFacts GoodFacts()
{
    SignatureFacts facts;
    facts.made = kNow - 3 * kDay;
    facts.fingerprint = "0123456789ABCDEF0123456789ABCDEF01234567";
    facts.keyFound = true;
    facts.userId = "Alice <a@example.org>";
    facts.userIdValidity = GPGME_VALIDITY_FULL;
    // These are the last 16 digits of the fingerprint above. Keep the two in step: the row that
    // clears this field expects the same ID to be derived from the fingerprint.
    facts.longKeyId = "89ABCDEF01234567";
    return facts;
}

// Only the first and last lines of a judgement are compared with the row; lines between them are
// merely checked not to read as a second verdict.
struct JudgeCase {
    const char* name;
    SignatureFacts facts;
    Verdict verdict;
    const char* firstLine;
    const char* lastLine;  // the reason or note, or the key line
};

// Each call changes a fresh copy of the good facts, so a row shows just what differs and cannot
// affect another row. The parameter is a plain function pointer, so the lambdas passed here cannot
// capture.
SignatureFacts With(void (*change)(SignatureFacts&))
{
    SignatureFacts facts = GoodFacts();
    change(facts);
    return facts;
}

TEST(JudgeSignature, OneRowPerRule)
{
    const char* good = "Good signature from user 89ABCDEF01234567 certified \"Alice <a@example.org>\"";
    // The user ID is cut here but not in the good line, because the longer opening leaves less
    // room: 61 bytes through the opening quote, 15 of the ID, three dots and the closing quote
    // make 80. Uncut, the line would be 83.
    const char* bad = "WARNING: Bad signature from user 89ABCDEF01234567 certified \"Alice <a@exampl...\"";
    const char* noKey = "WARNING: Can't find the right public key-- can't check signature integrity.";
    const JudgeCase cases[] = {
        {"good, certified", GoodFacts(), Verdict::Good, good,
         "Signing key: 0x0123456789ABCDEF0123456789ABCDEF01234567"},
        {"good, not certified", With([](SignatureFacts& f) { f.userIdValidity = GPGME_VALIDITY_UNKNOWN; }),
         Verdict::Good, "Good signature from user 89ABCDEF01234567 UNCERTIFIED \"Alice <a@example.org>\"",
         "Note: the key is not certified with a trusted signature."},
        // Marginally valid is not valid, as GnuPG warns of it.
        {"good, marginally certified", With([](SignatureFacts& f) { f.userIdValidity = GPGME_VALIDITY_MARGINAL; }),
         Verdict::Good, "Good signature from user 89ABCDEF01234567 UNCERTIFIED \"Alice <a@example.org>\"",
         "Note: the key is not certified with a trusted signature."},
        {"good, ultimately certified", With([](SignatureFacts& f) { f.userIdValidity = GPGME_VALIDITY_ULTIMATE; }),
         Verdict::Good, good, "Signing key: 0x0123456789ABCDEF0123456789ABCDEF01234567"},
        {"good, part of the input", With([](SignatureFacts& f) { f.partOfInput = true; }), Verdict::GoodOfPart,
         "Good signature from user 89ABCDEF01234567 certified PARTIAL \"Alice <a@exampl...\"",
         "Signing key: 0x0123456789ABCDEF0123456789ABCDEF01234567"},
        {"bad, part of the input", With([](SignatureFacts& f) {
             // A bad status outranks the partial flag: the verdict is Bad rather than GoodOfPart,
             // and the line carries no PARTIAL.
             f.partOfInput = true;
             f.status = GPG_ERR_BAD_SIGNATURE;
         }),
         Verdict::Bad, bad, "The signature doesn't match the file contents."},
        {"a look-alike user ID", With([](SignatureFacts& f) {
             // The two bytes are the UTF-8 form of the Cyrillic capital A, which looks like the
             // Latin one. The mark LOOK-ALIKE appears in the line, but the verdict stays Good.
             f.userId = "\xd0\x90"
                        "lice <a@example.org>";
         }),
         Verdict::Good,
         "Good signature from user 89ABCDEF01234567 certified LOOK-ALIKE \"\xd0\x90"
         "lice <a@ex...\"",
         "Signing key: 0x0123456789ABCDEF0123456789ABCDEF01234567"},
        {"the long key ID from the fingerprint", With([](SignatureFacts& f) { f.longKeyId.clear(); }), Verdict::Good,
         "Good signature from user 89ABCDEF01234567 certified \"Alice <a@example.org>\"",
         "Signing key: 0x0123456789ABCDEF0123456789ABCDEF01234567"},
        {"does not match", With([](SignatureFacts& f) { f.status = GPG_ERR_BAD_SIGNATURE; }), Verdict::Bad, bad,
         "The signature doesn't match the file contents."},
        {"the long key ID from a key ID", With([](SignatureFacts& f) {
             f.status = GPG_ERR_BAD_SIGNATURE;
             // Here the fingerprint field holds only a 16-digit key ID, which is shown whole. With
             // keyFound false, the user ID and full validity still set by GoodFacts must not show:
             // the line says UNCERTIFIED and "(no user ID)".
             f.fingerprint = "FEDCBA9876543210";
             f.keyFound = false;
             f.longKeyId.clear();
         }),
         Verdict::Bad, "WARNING: Bad signature from user FEDCBA9876543210 UNCERTIFIED \"(no user ID)\"",
         "The signature doesn't match the file contents."},
        {"no key", With([](SignatureFacts& f) {
             // The status is what makes this NoKey. The last row clears keyFound alone and gets
             // Bad.
             f.status = GPG_ERR_NO_PUBKEY;
             f.keyFound = false;
         }),
         Verdict::NoKey, noKey, "Signing key: 0x0123456789ABCDEF0123456789ABCDEF01234567"},
        {"revoked by status", With([](SignatureFacts& f) { f.status = GPG_ERR_CERT_REVOKED; }), Verdict::Bad, bad,
         "The signer's key has been revoked."},
        {"revoked by summary", With([](SignatureFacts& f) { f.summary = GPGME_SIGSUM_KEY_REVOKED; }), Verdict::Bad, bad,
         "The signer's key has been revoked."},
        {"revoked on the ring", With([](SignatureFacts& f) { f.keyRevoked = true; }), Verdict::Bad, bad,
         "The signer's key has been revoked."},
        {"signature expired", With([](SignatureFacts& f) {
             f.status = GPG_ERR_SIG_EXPIRED;
             f.expires = kNow - kDay;
         }),
         Verdict::Bad, bad, "The signature expired on 2033-05-17 03:33:20 UTC."},
        {"signature expired by summary", With([](SignatureFacts& f) {
             // The summary flag is enough by itself; the status stays at its default.
             f.summary = GPGME_SIGSUM_SIG_EXPIRED;
             f.expires = kNow - kDay;
         }),
         Verdict::Bad, bad, "The signature expired on 2033-05-17 03:33:20 UTC."},
        {"key had expired when it signed", With([](SignatureFacts& f) {
             f.status = GPG_ERR_KEY_EXPIRED;
             f.keyExpires = f.made - kDay;
         }),
         Verdict::Bad, bad, "The signer's key had expired when it signed, on 2033-05-14 03:33:20 UTC."},
        {"key expired the moment it signed", With([](SignatureFacts& f) {
             // The boundary counts as expired: a key whose expiry equals the signing time gives
             // Bad, just as one that expired a day earlier does.
             f.status = GPG_ERR_KEY_EXPIRED;
             f.keyExpires = f.made;
         }),
         Verdict::Bad, bad, "The signer's key had expired when it signed, on 2033-05-15 03:33:20 UTC."},
        {"key expired since", With([](SignatureFacts& f) {
             // Same status as the two rows above, but the expiry, 16 May, falls after the signing
             // on 15 May, so the signature stays Good and only a note is added.
             f.status = GPG_ERR_KEY_EXPIRED;
             f.keyExpires = f.made + kDay;
         }),
         Verdict::Good, good, "Note: the signer's key has expired since, on 2033-05-16 03:33:20 UTC."},
        {"key expires later", With([](SignatureFacts& f) { f.keyExpires = kNow + kDay; }), Verdict::Good, good,
         "Signing key: 0x0123456789ABCDEF0123456789ABCDEF01234567"},
        {"another error", With([](SignatureFacts& f) { f.status = GPG_ERR_GENERAL; }), Verdict::Bad, bad,
         "The signature could not be checked: General error."},
        {"key not readable", With([](SignatureFacts& f) { f.keyFound = false; }), Verdict::Bad,
         "WARNING: Bad signature from user 89ABCDEF01234567 UNCERTIFIED \"(no user ID)\"",
         "The signer's key could not be read from the key ring."},
    };
    for (const JudgeCase& row : cases) {
        Judgement judgement = JudgeSignature(row.facts, kNow);
        EXPECT_EQ(judgement.verdict, row.verdict) << row.name;
        // This must stop the test, since front() and back() below are undefined on an empty
        // vector.
        ASSERT_FALSE(judgement.lines.empty()) << row.name;
        EXPECT_EQ(judgement.lines.front(), row.firstLine) << row.name;
        EXPECT_EQ(judgement.lines.back(), row.lastLine) << row.name;
        for (std::size_t at = 1; at < judgement.lines.size(); ++at) {
            const std::string& line = judgement.lines[at];
            for (const char* verdictText :
                 {"Good signature from", "WARNING: Bad signature", "WARNING: Can't find the right public key"})
                EXPECT_NE(line.rfind(verdictText, 0), 0u) << row.name << ": " << line;
        }
    }
}

// The facts stand whole in front of the user ID, which gets the room that
// they leave, at least "...", in the worst case too.
TEST(JudgeSignature, ALongUserIdIsCutToTheLineBehindEveryFact)
{
    SignatureFacts plain = GoodFacts();
    plain.userId = std::string(200, 'a');
    SignatureFacts marked = plain;
    // The two-byte letter goes in front so that it is the part of the ID that survives the
    // tightest cut.
    marked.userId = "\xd0\x90" + plain.userId;
    marked.userIdValidity = GPGME_VALIDITY_UNKNOWN;
    marked.partOfInput = true;
    SignatureFacts markedBad = marked;
    markedBad.status = GPG_ERR_BAD_SIGNATURE;
    const struct {
        SignatureFacts facts;
        // Each expected line is exactly 80 bytes. For the plain one, 53 bytes through the opening
        // quote, 23 letters, three dots and the closing quote; with all marks, 74 are taken and
        // only the two-byte letter fits. The bad line drops PARTIAL, as in the table above.
        std::string line;
    } cases[] = {
        {plain, "Good signature from user 89ABCDEF01234567 certified \"" + std::string(23, 'a') + "...\""},
        {marked, "Good signature from user 89ABCDEF01234567 UNCERTIFIED LOOK-ALIKE PARTIAL \"\xd0\x90...\""},
        {markedBad, "WARNING: Bad signature from user 89ABCDEF01234567 UNCERTIFIED LOOK-ALIKE \"\xd0\x90...\""},
    };
    for (const auto& row : cases) {
        std::string line = JudgeSignature(row.facts, kNow).lines.front();
        EXPECT_EQ(line, row.line);
        // size() counts bytes, so the two-byte letter counts as two towards the limit.
        EXPECT_LE(line.size(), 80u) << line;
    }
}

// Each verdict has its own status. A good signature over only part of the input gives 1, so a
// caller that tests for zero does not take it for a wholly signed one.
TEST(ExitStatusFor, AsPgpgpgGivesThem)
{
    EXPECT_EQ(ExitStatusFor(Verdict::Good), 0);
    EXPECT_EQ(ExitStatusFor(Verdict::GoodOfPart), 1);
    EXPECT_EQ(ExitStatusFor(Verdict::NoKey), 11);
    EXPECT_EQ(ExitStatusFor(Verdict::Bad), 30);
}

}  // namespace
}  // namespace pgpkw::kwpgp
