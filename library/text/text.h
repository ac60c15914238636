// Text preparation for edit controls and PGP's command line.
#pragma once

#include <cstddef>

namespace pgpkw {

// Cleans text for a multi-line edit control, in place: CR LF pairs inside the
// text stay, every other control character and every line end at the very
// end go. Text is UTF-8 here, so the control characters are also the C1
// controls, the bidirectional controls and the line and paragraph
// separators, and every byte that is no UTF-8 goes as one; valid UTF-8
// stays. Returns `text`.
char* StripControlChars(char* text);

// Wraps a text that holds a blank in double quotes, in place; the buffer needs
// room for two more characters. Null is passed through.
char* QuoteIfSpaced(char* buffer);

// The text of a file as it is loaded into an edit box: NUL bytes go, a lone
// line feed is taken as a CR LF line end, as the same text would have had on
// DOS, then StripControlChars cleans it. `text` has `length` bytes and room for
// twice as many plus one; the result is NUL-terminated in place.
char* PrepareEditText(char* text, std::size_t length);

}  // namespace pgpkw
