// The report dialog (template 103): one message line over the text of a file.
// The ids and the failed decryption's message are public: a host that must
// know which report an operation showed (kwhost as a filter) looks for them.
#pragma once

#include "win16/windows.h"

namespace pgpkw {

inline constexpr WORD kReportDialog = 103;
inline constexpr int kReportText = 1000;
inline constexpr int kReportMessage = 1004;

// DECRYPT_FILE's report when it gives back a copy of the message in place of
// a decryption.
inline constexpr char kDecryptionFailed[] = "Decryption failed!";
// VERIFY_SIGNATURE's report when PGP's status was neither 0 nor 1: PGP's
// messages, a bad signature's or a missing key's verdict among them.
inline constexpr char kVerifySignatureFailed[] = "Verify Signature failed!";

}  // namespace pgpkw
