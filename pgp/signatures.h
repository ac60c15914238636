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

// The signing keys of several signatures, listed together.
class SignerKeys {
public:
    // Each key that `names` (the fingerprints or key IDs that GPGME gave of
    // the signing keys) names, listed on `keys` in one gpg run.
    SignerKeys(gpgme_ctx_t keys, const std::vector<std::string>& names);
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
// holds the result). `unsignedBytes`: how much of the input lies outside its
// PGP blocks, beyond blank lines; a good verdict says that it covers only
// part.
std::optional<Verdict> ReportSignatures(gpgme_verify_result_t result, gpgme_ctx_t keys, std::size_t unsignedBytes = 0);

// The exit status for a verdict, as pgpgpg gives it.
int ExitStatusFor(Verdict verdict);

}  // namespace pgpkw::kwpgp
