// Text from a mail, a key or PGP as a screen shows it. Text is UTF-8 on this
// platform: every valid character is shown as itself, but a byte that starts
// no valid UTF-8 sequence is shown as "\xNN", and so is every control
// character (C0, DEL and C1), so that no escape sequence reaches a terminal
// and no stray byte breaks a toolkit's text. The characters that turn the
// writing direction (U+202A to U+202E, U+2066 to U+2069) are shown as
// "\u202E" and so on, so that no text can reorder what stands beside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win16::detail {

enum class LineBreaks {
    Escaped,  // a line feed is "\x0A" like every control character
    Kept,     // CR LF and LF stay one line feed; a lone CR is escaped
};

std::string ShownText(std::string_view text, LineBreaks breaks = LineBreaks::Escaped);

// One shown character: its bytes in the text and what shows of it.
struct ShownCharacter {
    std::size_t length;  // bytes taken from the text, at least 1
    std::string shown;   // UTF-8
};
// The character that starts at `text[0]` (text not empty).
ShownCharacter NextShownCharacter(std::string_view text);

}  // namespace win16::detail
