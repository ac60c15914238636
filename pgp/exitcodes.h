// kwpgp's exit statuses: those that pgpgpg gives for the same cases, so that
// a library that reads pgpgpg's statuses reads kwpgp's the same way.
#pragma once

namespace pgpkw::kwpgp {

inline constexpr int kExitSuccess = 0;
// A good signature over part of the input only: text outside the PGP block
// is signed by nobody. Not 0, so that no script takes the input for signed,
// and 1, which the library reads as a run with a verdict, so that it takes
// the verdict line, which says PARTIAL.
inline constexpr int kExitGoodOfPart = 1;
// A missing public key, a failed decryption, no PGP data in the input, a
// failed encryption or signature, a key command that found or added nothing,
// and a refused command line.
inline constexpr int kExitFailure = 11;
// A bad signature (the text still reaches standard output).
inline constexpr int kExitBadSignature = 30;

}  // namespace pgpkw::kwpgp
