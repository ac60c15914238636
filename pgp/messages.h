// kwpgp's output: its messages on standard error, one whole line per write,
// and the results on standard output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pgpkw::kwpgp {

// The longest line that kwpgp writes on standard error, without its line
// feed: a reader that takes lines in pieces of 82 characters gets each of
// them whole, so text inside a line never stands at the start of a piece.
inline constexpr std::size_t kLineLimit = 80;

// Writes all of `bytes` to the descriptor; false when that failed.
bool WriteAll(int descriptor, std::string_view bytes);

// One line of kwpgp's own on standard error.
void Say(std::string_view line);
// A failure: "kwpgp: " and what failed.
void SayFailure(std::string_view what);

// A failure about a file: "kwpgp: ", what failed, the file's name escaped
// between double quotes, cut at its front ("...") to what the line has room
// for, ": " and why.
void SayFileFailure(std::string_view what, std::string_view path, std::string_view reason);

// What a good or bad verdict line says of its signer, ahead of the user ID.
struct SignerFacts {
    std::string longKeyId;     // the signer's key's 16 hex digits
    bool certified = false;    // the user ID is valid on the ring
    bool partOfInput = false;  // some of the input lies outside what was signed
};

// A verdict line: `start` (the verdict text that the library looks for),
// then the facts that no sender chooses: the long key ID, "certified" or
// "UNCERTIFIED", "LOOK-ALIKE" for a user ID that may pass for another,
// "PARTIAL" when part of the input is not signed; and last the user ID,
// escaped, between double quotes, cut to what is left of kLineLimit. A
// reader that keeps the first 80 characters keeps every fact.
std::string VerdictLine(std::string_view start, const SignerFacts& facts, std::string_view userId);

// "2026-12-24 03:34:31 UTC" for a time of GnuPG's (seconds since 1970).
std::string FormatTime(long seconds);

}  // namespace pgpkw::kwpgp
