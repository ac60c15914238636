// Text that a sender chooses (user IDs, names on the command line), made safe
// to stand inside one of kwpgp's lines: nothing in it can end the line, start
// another, move the cursor or turn the text around.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pgpkw::kwpgp {

// Each byte of a control character (C0, DEL, C1), of a Unicode formatting or
// direction mark, of a line or paragraph separator, or of a malformed UTF-8
// sequence becomes \xNN; so do the backslash and the double quote, so that
// the escaped text reads back unambiguously between double quotes.
std::string EscapeSenderText(std::string_view text);

// The same, cut to at most `limit` bytes (at least 3) between whole
// characters and escapes, with "..." at the end when it was cut.
std::string EscapeSenderText(std::string_view text, std::size_t limit);

// Whether a user ID may pass for another to the eye: its name, comment or
// address (each judged by itself, so that a name in one script with an
// address in Latin letters is fine) mixes scripts in a way that ICU's spoof
// checker does not allow (Latin with Cyrillic or Greek, as "\xd0\x90lice"
// with a Cyrillic A), holds invisible or mixed-number characters, or is
// written wholly in other characters that look like plain ASCII text (all
// Cyrillic "\xd0\x92\xd0\xb0\xd1\x81\xd0\xb5", full-width letters). A user
// ID with bytes that are no UTF-8 cannot be judged, and counts as one.
bool LooksAlike(std::string_view userId);

}  // namespace pgpkw::kwpgp
