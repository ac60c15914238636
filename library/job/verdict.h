// The signature verdict in PGP's messages.
#pragma once

#include "pgpkw/exports.h"

#include <cstddef>
#include <span>

namespace pgpkw {

// What PGP's messages say of a signature. VERIFY_SIGNATURE gives the host
// 1 for Good, 0 for Bad and NoKey, -1 for None.
enum class Verdict {
    None,  // no verdict line: no signature, or a capture file that could not be read
    Good,
    Bad,
    NoKey,
};
// A verdict line: kVerdictLineSize bytes (pgpkw/exports.h).
using VerdictLine = std::span<char, kVerdictLineSize>;

// The settings that name PGP's verdicts: GoodSig, BadSig, NoKeySig, and
// AlteredMsg (empty: none).
struct VerdictTexts {
    const char* good;
    const char* bad;
    const char* noKey;
    const char* altered;
};

// A verdict found in the capture file, before anything is made of it.
struct FoundVerdict {
    Verdict verdict = Verdict::None;
    char line[kVerdictLineSize] = {};  // cut to 80 characters and cleaned; empty for none
    bool altered = false;              // a line begins with the AlteredMsg setting
};

// The worst verdict among the lines of the capture file that begin with the
// GoodSig, BadSig or NoKeySig setting: bad over no key over good. Lines are
// read in pieces of 82 characters, and only the piece that begins a line is
// looked at: what stands behind it (a user ID, a file name) may be a
// sender's text. The line is that of the first line with the worst verdict.
// No sound; a capture file that cannot be read gives none (and its box,
// owned by `owner`).
FoundVerdict FindVerdict(const char* capturePath, const VerdictTexts& texts, HWND owner);

// The sound of a verdict that decides: a plain beep for good, the
// exclamation beep for bad and no key, nothing for none.
void SoundVerdict(Verdict verdict);

// FindVerdict, then the verdict's sound; the line goes into `line`. Returns
// the verdict.
Verdict ScanVerdict(const char* capturePath, const VerdictTexts& texts, HWND owner, VerdictLine line);
Verdict ScanVerdict(const char* capturePath, const VerdictTexts& texts, HWND owner);

}  // namespace pgpkw
