// The text metrics of the edit control, one model for every backend. The
// dialog font's average character is 4 dialog units wide and 8 high, so text
// stands on a grid of 4 x 8 dialog-unit cells; word wrap, line counts and
// scrolling follow that grid, and a terminal draws one cell per character.
#pragma once

#include "win16/windows.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace win16::detail {

inline constexpr int kCellWidthDlu = 4;
inline constexpr int kCellHeightDlu = 8;

struct EditMetrics {
    int charsPerLine;  // at least 1
    int visibleLines;  // at least 1
};

// The client area is the control less 2 dialog units of border on each side
// with WS_BORDER, and less 8 dialog units (two cells) on the right for the
// scroll bar of WS_VSCROLL:
//   characters per line = (width - 4 * border - 8 * vscroll) / 4
//   visible lines       = (height - 4 * border) / 8
// both rounded down. The report's box (256 x 72, border, scroll bar) holds 61
// characters on 8 lines; the key box (312 x 96) 75 characters on 11 lines.
EditMetrics MeasureEdit(int widthDlu, int heightDlu, DWORD style);

enum class LineBreaking {
    SingleLine,      // no ES_MULTILINE: one line, whatever the text holds
    HardBreaksOnly,  // ES_MULTILINE with ES_AUTOHSCROLL: lines end at CR LF only
    WordWrap,        // ES_MULTILINE without ES_AUTOHSCROLL
};
LineBreaking LineBreakingOf(DWORD style);

// One line as shown: `length` characters from `start`; the next line starts
// at `next`, behind the CR LF of a hard break or the blanks of a wrap.
struct EditLine {
    std::size_t start;
    std::size_t length;
    std::size_t next;
};

// Every line of the text; an empty text, and the end of a text that ends
// with CR LF, is one empty line. Word wrap breaks a line at the last blank
// that lets at most `charsPerLine` characters stand before it (that blank
// and the blanks behind it end the line and are not shown), and a word
// longer than the line at the line's width.
std::vector<EditLine> LayOutEditText(std::string_view text, int charsPerLine, LineBreaking breaking);

// The line that holds a text position (a caret position at the end of a line
// belongs to that line).
std::size_t LineOfOffset(const std::vector<EditLine>& lines, std::size_t offset);

}  // namespace win16::detail
