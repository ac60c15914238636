// The signature verdicts: what GPGME found out about each signature, judged
// as PGP 2 judged, and the lines that say it on standard error.
#pragma once

#include "gpgmecontext.h"

#include <gpgme.h>

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace pgpkw::kwpgp {

// In the order of how bad they are: the worst of several decides the exit
// status. GoodOfPart: good, but part of the input is not what was signed.
enum class Verdict { Good, GoodOfPart, NoKey, Bad };

// What GPGME reports of one signature, and what the key ring says of its key.
struct SignatureFacts {
    gpgme_err_code_t status = GPG_ERR_NO_ERROR;
    unsigned summary = 0;       // GPGME_SIGSUM_* bits
    long made = 0;              // when it was made; 0 when unknown
    unsigned long expires = 0;  // when the signature expires; 0 for never
    std::string fingerprint;    // of the signing key, or its key ID
    bool keyFound = false;
    std::string userId;                                        // the key's first valid user ID, raw
    gpgme_validity_t userIdValidity = GPGME_VALIDITY_UNKNOWN;  // of that user ID, on the ring
    std::string longKeyId;  // of the key (its primary key's) as the ring lists it; else from `fingerprint`
    bool keyRevoked = false;
    long keyExpires = 0;       // when the signing (sub)key expires; 0 for never
    bool partOfInput = false;  // the input holds text outside what was signed
};

struct Judgement {
    Verdict verdict = Verdict::Bad;
    std::vector<std::string> lines;  // the verdict line first
};

// Good: checks out, with a key neither revoked nor expired when it signed,
// whatever its certification (a note says when it is not certified, another
// when the key has expired since). Bad: does not match, or its key is
// revoked, or it has expired, or its key had expired when it signed, or it
// could not be checked for another reason. No key: the signer's key is not
// on the ring.
Judgement JudgeSignature(const SignatureFacts& facts, std::time_t now);

// The most signatures that one message may hold: each costs a share of a key
// listing and lines of their own, and a sender may write thousands.
inline constexpr std::size_t kMostSignatures = 32;

// A message with more signatures than kMostSignatures: bad, none of them
// judged, and the line that says why.
Judgement JudgeTooManySignatures(std::size_t count);

// The keys that a message's signature packets name (long key IDs, as
// SigningKeyIds reads them), listed in a context of its own while GnuPG
// checks the message: the listing is then done by the time the verdicts
// need it, in place of a gpg run after the check.
class AdvanceListing {
public:
    // Starts the listing; nothing starts for no key IDs, or when GPGME fails.
    explicit AdvanceListing(std::vector<std::string> keyIds);
    AdvanceListing(const AdvanceListing&) = delete;
    AdvanceListing& operator=(const AdvanceListing&) = delete;
    // A listing that was not collected ends with the context.
    ~AdvanceListing() = default;

    // Whether the listing holds every key that a listing of `names` (GPGME's
    // fingerprints or key IDs of the signing keys) gives: each names a key
    // whose key ID was listed, and a key ID lists every key that holds it.
    bool Covers(const std::vector<std::string>& names) const;
    // The keys listed, once; false when the listing failed.
    bool Collect(std::vector<Key>& keys);

private:
    std::vector<std::string> m_keyIds;
    Context m_context;
    bool m_started = false;
};

// The signing keys of several signatures, listed together.
class SignerKeys {
public:
    // Each key that `names` (the fingerprints or key IDs that GPGME gave of
    // the signing keys) names, listed on `keys` in one gpg run; or taken from
    // `ahead` when it covers them all.
    SignerKeys(gpgme_ctx_t keys, const std::vector<std::string>& names, AdvanceListing* ahead = nullptr);
    // The one key on the ring that holds the subkey `name` names; none when
    // there is none or more than one (listed twice under one fingerprint
    // counts as one), or when the listing failed.
    gpgme_key_t For(const std::string& name) const;

private:
    std::vector<Key> m_keys;
};

// The facts of one of GPGME's signatures, with the signing key's part from
// `signers`.
SignatureFacts GatherFacts(gpgme_signature_t signature, const SignerKeys& signers);

// Says every signature's verdict; the worst of them, or none when there are
// no signatures. `keys` is a context for the key listing (not the one that
// holds the result), unless `ahead` has listed the keys already.
// `unsignedBytes`: how much of the input lies outside its PGP blocks, beyond
// blank lines; a good verdict says that it covers only part.
std::optional<Verdict> ReportSignatures(gpgme_verify_result_t result, gpgme_ctx_t keys, std::size_t unsignedBytes = 0,
                                        AdvanceListing* ahead = nullptr);

// The exit status for a verdict, as pgpgpg gives it.
int ExitStatusFor(Verdict verdict);

}  // namespace pgpkw::kwpgp
