// The signature verdict in PGP's messages.
#pragma once

#include <cstddef>

namespace pgpkw {

inline constexpr int kVerdictGood = 1;
inline constexpr int kVerdictBad = 0;
inline constexpr int kVerdictNoKey = 2;
inline constexpr int kVerdictNone = -1;
inline constexpr std::size_t kVerdictLineSize = 81;

// Scans the capture file for the first line that begins with the GoodSig,
// BadSig or NoKeySig setting, beeps for it, and copies the line (cut to 80
// characters, cleaned) into `line` (81 bytes, may be null).
int ScanVerdict(const char* capturePath, char* line);

}  // namespace pgpkw
