// The edit control's text metrics and line layout (see edit_layout.h).
#include "ui/edit_layout.h"

#include <algorithm>

namespace win16::detail {

namespace {

constexpr int kBorderDlu = 2;
constexpr int kScrollBarDlu = 2 * kCellWidthDlu;
constexpr std::string_view kLineBreak = "\r\n";

// Breaks one hard line [pos, end) into lines of at most `width` characters.
void WrapHardLine(std::string_view text, std::size_t pos, std::size_t end, std::size_t after, std::size_t width,
                  std::vector<EditLine>& lines)
{
    while (end - pos > width) {
        std::size_t blank = std::string_view::npos;
        for (std::size_t i = pos + width; i > pos; --i) {
            if (text[i] == ' ') {
                blank = i;
                break;
            }
        }
        if (blank == std::string_view::npos) {
            lines.push_back({pos, width, pos + width});
            pos += width;
            continue;
        }
        // The blanks at the break hang at the end of the line, beyond its
        // width: the next line starts with the next word, and blanks that end
        // the text open no line of their own.
        const std::size_t lineStart = pos;
        pos = blank + 1;
        while (pos < end && text[pos] == ' ')
            ++pos;
        lines.push_back({lineStart, blank - lineStart, pos});
        if (pos == end) {
            lines.back().next = after;
            return;
        }
    }
    lines.push_back({pos, end - pos, after});
}

}  // namespace

EditMetrics MeasureEdit(int widthDlu, int heightDlu, DWORD style)
{
    int border = (style & WS_BORDER) != 0 ? 2 * kBorderDlu : 0;
    int scrollBar = (style & WS_VSCROLL) != 0 ? kScrollBarDlu : 0;
    int chars = (widthDlu - border - scrollBar) / kCellWidthDlu;
    int lines = (heightDlu - border) / kCellHeightDlu;
    return {std::max(chars, 1), std::max(lines, 1)};
}

LineBreaking LineBreakingOf(DWORD style)
{
    if ((style & ES_MULTILINE) == 0)
        return LineBreaking::SingleLine;
    return (style & ES_AUTOHSCROLL) != 0 ? LineBreaking::HardBreaksOnly : LineBreaking::WordWrap;
}

std::vector<EditLine> LayOutEditText(std::string_view text, int charsPerLine, LineBreaking breaking)
{
    std::vector<EditLine> lines;
    if (breaking == LineBreaking::SingleLine) {
        lines.push_back({0, text.size(), text.size()});
        return lines;
    }
    auto width = static_cast<std::size_t>(std::max(charsPerLine, 1));
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = text.find(kLineBreak, pos);
        bool hard = end != std::string_view::npos;
        if (!hard)
            end = text.size();
        std::size_t after = hard ? end + kLineBreak.size() : end;
        if (breaking == LineBreaking::WordWrap)
            WrapHardLine(text, pos, end, after, width, lines);
        else
            lines.push_back({pos, end - pos, after});
        if (!hard)
            return lines;
        pos = after;
    }
}

std::size_t LineOfOffset(const std::vector<EditLine>& lines, std::size_t offset)
{
    auto behind = std::upper_bound(lines.begin(), lines.end(), offset,
                                   [](std::size_t value, const EditLine& line) { return value < line.start; });
    return behind == lines.begin() ? 0 : static_cast<std::size_t>(behind - lines.begin()) - 1;
}

}  // namespace win16::detail
