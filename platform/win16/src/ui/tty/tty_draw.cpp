// Drawing the tty backend's picture with curses.
#include "ui/tty/tty_draw.h"

#include "ui/plugin/mnemonics.h"
#include "ui/plugin/shown_text.h"
#include "ui/edit_layout.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <string_view>

namespace win16::detail::tty {

namespace {

enum class Look {
    Desktop,
    Dialog,
    Caption,
    Field,
    Selection,
    FocusedButton,
    DisabledButton,
    Busy,
};

enum ColourPair : short {
    kDialogPair = 1,
    kCaptionPair,
    kFieldPair,
    kBusyPair,
};

chtype Attribute(Look look)
{
    if (has_colors()) {
        switch (look) {
        case Look::Desktop:
            return A_NORMAL;
        case Look::Dialog:
            return COLOR_PAIR(kDialogPair);
        case Look::Caption:
            return COLOR_PAIR(kCaptionPair) | A_BOLD;
        case Look::Field:
            return COLOR_PAIR(kFieldPair);
        case Look::Selection:
            return COLOR_PAIR(kCaptionPair);
        case Look::FocusedButton:
            return COLOR_PAIR(kCaptionPair) | A_BOLD;
        case Look::DisabledButton:
            return COLOR_PAIR(kDialogPair) | A_DIM;
        case Look::Busy:
            return COLOR_PAIR(kBusyPair) | A_BOLD;
        }
    }
    switch (look) {
    case Look::Desktop:
    case Look::Dialog:
    case Look::Field:
        return A_NORMAL;
    case Look::Caption:
    case Look::Selection:
    case Look::FocusedButton:
        return A_REVERSE;
    case Look::DisabledButton:
        return A_DIM;
    case Look::Busy:
        return A_REVERSE | A_BOLD;
    }
    return A_NORMAL;
}

// One byte as the terminal shows it outside a UTF-8 locale: the printable
// ASCII characters as they are, anything else as '?', so that every byte
// keeps its one cell of the grid.
chtype Shown(char byte)
{
    auto c = static_cast<unsigned char>(byte);
    return c >= 0x20 && c < 0x7F ? c : '?';
}

// Under a UTF-8 locale text is shown as UTF-8 (shown_text.h): characters as
// themselves, bad bytes and control characters escaped.
bool Utf8Terminal()
{
    static const bool utf8 = [] {
        const char* codeset = nl_langinfo(CODESET);
        return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    }();
    return utf8;
}

// The cells that one shown character takes: two for a wide one.
int CellsOf(const std::string& shown)
{
    if (shown.size() == 1)
        return 1;
    wchar_t wide = 0;
    std::mbstate_t state{};
    if (std::mbrtowc(&wide, shown.data(), shown.size(), &state) != shown.size())
        return static_cast<int>(shown.size());  // an escape: ASCII, one cell a byte
    return std::max(wcwidth(wide), 0);
}

void Fill(const CellRect& rect, chtype attribute)
{
    for (int row = rect.row; row < rect.row + rect.rows; ++row)
        mvhline(row, rect.column, ' ' | attribute, rect.columns);
}

// Draws `text` from `column` on, at most `width` cells of it; returns the
// cells it took.
int Put(int row, int column, std::string_view text, chtype attribute, int width)
{
    if (!Utf8Terminal()) {
        int count = std::min<int>(static_cast<int>(text.size()), width);
        for (int i = 0; i < count; ++i)
            mvaddch(row, column + i, Shown(text[static_cast<std::size_t>(i)]) | attribute);
        return std::max(count, 0);
    }
    int used = 0;
    attrset(static_cast<int>(attribute & (A_ATTRIBUTES | A_COLOR)));
    while (!text.empty()) {
        ShownCharacter character = NextShownCharacter(text);
        const int cells = CellsOf(character.shown);
        if (used + cells > width)
            break;
        mvaddstr(row, column + used, character.shown.c_str());
        used += cells;
        text.remove_prefix(character.length);
    }
    attrset(A_NORMAL);
    return used;
}

// The cells that `text` takes as Put shows it.
int CellsOfText(std::string_view text)
{
    if (!Utf8Terminal())
        return static_cast<int>(text.size());
    int cells = 0;
    while (!text.empty()) {
        ShownCharacter character = NextShownCharacter(text);
        cells += CellsOf(character.shown);
        text.remove_prefix(character.length);
    }
    return cells;
}

// Plain ASCII for lines and bars: it looks the same on every terminal and in
// every locale, and reads back as it looks.
constexpr chtype kVertical = '|';
constexpr chtype kHorizontal = '-';
constexpr chtype kCorner = '+';
constexpr chtype kScrollUp = '^';
constexpr chtype kScrollDown = 'v';
constexpr chtype kScrollTrack = ':';
constexpr chtype kScrollThumb = '#';

// The frame of a window: lines round it, the caption in its top edge.
void DrawFrame(const CellRect& rect, const std::string& caption, chtype frame)
{
    Fill(rect, frame);
    int bottom = rect.row + rect.rows - 1;
    int right = rect.column + rect.columns - 1;
    mvvline(rect.row + 1, rect.column, kVertical | frame, rect.rows - 2);
    mvvline(rect.row + 1, right, kVertical | frame, rect.rows - 2);
    for (int row : {rect.row, bottom}) {
        mvhline(row, rect.column + 1, kHorizontal | frame, rect.columns - 2);
        mvaddch(row, rect.column, kCorner | frame);
        mvaddch(row, right, kCorner | frame);
    }
    const std::string title = " " + caption + " ";
    int width = std::min(CellsOfText(title), rect.columns - 2);
    Put(rect.row, rect.column + (rect.columns - width) / 2, title, Attribute(Look::Caption), width);
}

// A control's cells inside its dialog. Every row that the control reaches
// into counts: the report's message is 12 units high, a line and a half of
// the dialog font, and a message that the terminal's fixed cells wrap needs
// that second line whole ("Encryption failed!  (Empty file will be sent.)"
// is 46 cells in a static of 43).
CellRect ControlCells(const CellRect& dialog, const RECT& rect)
{
    int firstRow = rect.top / kCellHeightDlu;
    int endRow = (rect.bottom + kCellHeightDlu - 1) / kCellHeightDlu;
    return {dialog.row + firstRow, dialog.column + rect.left / kCellWidthDlu, std::max(1, endRow - firstRow),
            std::max(1, (rect.right - rect.left) / kCellWidthDlu)};
}

// Word wrap of a static's text into lines of at most `width` characters.
std::vector<std::string> WrapText(const std::string& text, int width)
{
    std::vector<std::string> lines;
    auto limit = static_cast<std::size_t>(std::max(width, 1));
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string paragraph = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        do {
            std::size_t cut = paragraph.size() <= limit ? paragraph.size() : paragraph.rfind(' ', limit);
            if (cut == std::string::npos || cut == 0)
                cut = std::min(limit, paragraph.size());
            lines.push_back(paragraph.substr(0, cut));
            paragraph.erase(0, cut < paragraph.size() && paragraph[cut] == ' ' ? cut + 1 : cut);
        } while (!paragraph.empty());
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return lines;
}

void DrawStatic(const view::ControlView& control, const CellRect& cells, chtype attribute)
{
    if (control.systemFont)
        attribute |= A_BOLD;
    std::vector<std::string> lines = WrapText(control.text, cells.columns);
    for (int i = 0; i < cells.rows && i < static_cast<int>(lines.size()); ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        int width = CellsOfText(line);
        int indent = 0;
        if ((control.style & 0x3) == SS_CENTER)
            indent = (cells.columns - width) / 2;
        else if ((control.style & 0x3) == SS_RIGHT)
            indent = cells.columns - width;
        Put(cells.row + i, cells.column + std::max(indent, 0), line, attribute, cells.columns);
    }
}

// "[ label ]", the marked letter underlined; a label that leaves no room
// for the brackets takes the button's whole width. The caret's place is
// returned.
Cell DrawButton(const view::ControlView& control, const CellRect& cells, bool focused)
{
    Look look = !control.enabled ? Look::DisabledButton : focused ? Look::FocusedButton : Look::Dialog;
    chtype attribute = Attribute(look) | (control.defaultButton ? A_BOLD : A_NORMAL);
    char mnemonic = 0;
    std::string label = ButtonLabel(control.text, &mnemonic);
    const int labelCells = CellsOfText(label);
    bool brackets = labelCells + 2 <= cells.columns;
    int inner = brackets ? cells.columns - 2 : cells.columns;
    mvhline(cells.row, cells.column, ' ' | attribute, cells.columns);
    if (brackets) {
        mvaddch(cells.row, cells.column, '[' | attribute);
        mvaddch(cells.row, cells.column + cells.columns - 1, ']' | attribute);
    }
    int start = cells.column + (brackets ? 1 : 0) + std::max(inner - labelCells, 0) / 2;
    Put(cells.row, start, label, attribute, inner);
    if (mnemonic != 0 && control.enabled) {
        std::size_t at = label.find(mnemonic);
        int column = at != std::string::npos ? CellsOfText(std::string_view(label).substr(0, at)) : inner;
        if (column < inner)
            mvaddch(cells.row, start + column, Shown(mnemonic) | attribute | A_UNDERLINE);
    }
    return {cells.row, start};
}

void DrawScrollBar(const view::EditView& edit, const CellRect& cells, std::size_t lineCount)
{
    int column = cells.column + cells.columns - 1;
    int rows = std::min(edit.visibleLines, cells.rows);
    chtype attribute = Attribute(Look::Dialog);
    mvvline(cells.row, column, kScrollTrack | attribute, rows);
    mvaddch(cells.row, column, kScrollUp | attribute);
    mvaddch(cells.row + rows - 1, column, kScrollDown | attribute);
    int track = rows - 2;
    auto visible = static_cast<std::size_t>(edit.visibleLines);
    if (track <= 0 || lineCount <= visible)
        return;
    int thumb = static_cast<int>(static_cast<std::size_t>(edit.firstVisibleLine) * static_cast<std::size_t>(track - 1) /
                                 (lineCount - visible));
    mvaddch(cells.row + 1 + std::clamp(thumb, 0, track - 1), column, kScrollThumb | attribute);
}

// The text on the edit control's lines as the layer wraps them, the
// selection in its own look, and the caret's cell.
std::optional<Cell> DrawEdit(const view::ControlView& control, const CellRect& cells)
{
    const view::EditView& edit = *control.edit;
    chtype field = Attribute(Look::Field);
    chtype selected = Attribute(Look::Selection);
    Fill(cells, field);
    std::vector<EditLine> lines = LayOutEditText(control.text, edit.charsPerLine, LineBreakingOf(control.style));
    int textColumn = cells.column + 1;
    for (int i = 0; i < edit.visibleLines && i < cells.rows; ++i) {
        std::size_t index = static_cast<std::size_t>(edit.firstVisibleLine) + static_cast<std::size_t>(i);
        if (index >= lines.size())
            break;
        const EditLine& line = lines[index];
        // Character by character, each in or out of the selection; the
        // line keeps to the box's width.
        int column = 0;
        std::size_t offset = line.start;
        const std::size_t lineEnd = line.start + line.length;
        while (offset < lineEnd && column < edit.charsPerLine) {
            const std::string_view rest(control.text.data() + offset, lineEnd - offset);
            const std::size_t length = Utf8Terminal() ? NextShownCharacter(rest).length : 1;
            bool inSelection = offset >= edit.selectionStart && offset < edit.selectionEnd;
            int used = Put(cells.row + i, textColumn + column, rest.substr(0, length), inSelection ? selected : field,
                           edit.charsPerLine - column);
            if (used == 0)
                break;
            column += used;
            offset += length;
        }
        // A selected line end shows as one selected cell behind the text.
        if (index + 1 < lines.size() && lineEnd >= edit.selectionStart && lineEnd < edit.selectionEnd &&
            column < edit.charsPerLine)
            mvaddch(cells.row + i, textColumn + column, ' ' | selected);
    }
    if (control.style & WS_VSCROLL)
        DrawScrollBar(edit, cells, lines.size());
    int caretRow = edit.caretLine - edit.firstVisibleLine;
    if (caretRow < 0 || caretRow >= std::min(edit.visibleLines, cells.rows))
        return std::nullopt;
    const std::string& caretLine = edit.lines[static_cast<std::size_t>(edit.caretLine)];
    const int caretCells = CellsOfText(
        std::string_view(caretLine).substr(0, std::min(static_cast<std::size_t>(edit.caretColumn), caretLine.size())));
    return Cell{cells.row + caretRow, textColumn + std::min(caretCells, edit.charsPerLine)};
}

// The caret of a dialog: the focused control's, or, while no control has
// the focus, where the first edit control's caret stands.
std::optional<Cell> DrawDialog(const view::DialogView& dialog, const Layout& layout)
{
    CellRect frame = layout.PlaceWindow(dialog.rect);
    DrawFrame(frame, dialog.caption, Attribute(Look::Dialog));
    std::optional<Cell> caret;
    std::optional<Cell> firstEditCaret;
    bool anyFocus = false;
    for (const view::ControlView& control : dialog.controls) {
        if (!(control.style & WS_VISIBLE))
            continue;
        CellRect cells = ControlCells(frame, control.rect);
        std::optional<Cell> place;
        if (control.edit) {
            place = DrawEdit(control, cells);
            if (!firstEditCaret)
                firstEditCaret = place;
        } else if (control.className == "button") {
            place = DrawButton(control, cells, control.focused);
        } else {
            DrawStatic(control, cells, Attribute(Look::Dialog));
        }
        if (control.focused) {
            anyFocus = true;
            caret = place;
        }
    }
    return anyFocus ? caret : firstEditCaret;
}

void DrawTooSmall(const CellRect& needed, const Layout& layout)
{
    const std::string lines[] = {
        "The terminal is too small for this dialog.",
        "It needs " + std::to_string(needed.columns) + " x " + std::to_string(needed.rows) + ", it has " +
            std::to_string(layout.Columns()) + " x " + std::to_string(layout.Rows()) + ": please make it larger.",
    };
    const int top = std::max(0, layout.Rows() / 2 - 1);
    for (int i = 0; i < 2; ++i) {
        const std::string& line = lines[i];
        const int width = std::min(CellsOfText(line), layout.Columns());
        Put(top + i, std::max(0, (layout.Columns() - width) / 2), line, Attribute(Look::Busy), width);
    }
}

}  // namespace

Layout::Layout(int terminalRows, int terminalColumns, int screenWidthDlu, int screenHeightDlu)
    : m_rows(terminalRows), m_columns(terminalColumns),
      m_offsetRow((terminalRows - screenHeightDlu / kCellHeightDlu) / 2),
      m_offsetColumn((terminalColumns - screenWidthDlu / kCellWidthDlu) / 2)
{
}

CellRect Layout::KeepInside(CellRect rect) const
{
    rect.row = std::max(0, std::min(rect.row, m_rows - rect.rows));
    rect.column = std::max(0, std::min(rect.column, m_columns - rect.columns));
    return rect;
}

CellRect Layout::PlaceWindow(const RECT& screenDlu) const
{
    auto up = [](int dlu, int cell) { return (dlu + cell - 1) / cell; };
    return KeepInside({m_offsetRow + screenDlu.top / kCellHeightDlu, m_offsetColumn + screenDlu.left / kCellWidthDlu,
                       up(screenDlu.bottom - screenDlu.top, kCellHeightDlu),
                       up(screenDlu.right - screenDlu.left, kCellWidthDlu)});
}

CellRect Layout::Centre(int rows, int columns) const
{
    return KeepInside({(m_rows - rows) / 2, (m_columns - columns) / 2, rows, columns});
}

void SetUpLooks()
{
    if (!has_colors())
        return;
    init_pair(kDialogPair, COLOR_BLACK, COLOR_WHITE);
    init_pair(kCaptionPair, COLOR_WHITE, COLOR_BLUE);
    init_pair(kFieldPair, COLOR_BLACK, COLOR_CYAN);
    init_pair(kBusyPair, COLOR_BLACK, COLOR_YELLOW);
}

std::optional<Cell> DrawDialogs(const std::vector<view::DialogView>& dialogs, const Layout& layout)
{
    bkgdset(' ' | Attribute(Look::Desktop));
    erase();
    // A dialog cut off would hide its buttons: the terminal says what it
    // needs instead, and the dialog comes back when the terminal grows.
    for (const view::DialogView& dialog : dialogs) {
        const CellRect needed = layout.PlaceWindow(dialog.rect);
        if (needed.rows > layout.Rows() || needed.columns > layout.Columns()) {
            DrawTooSmall(needed, layout);
            return std::nullopt;
        }
    }
    std::optional<Cell> caret;
    for (const view::DialogView& dialog : dialogs)
        caret = DrawDialog(dialog, layout);
    return caret;
}

Cell DrawMessageBox(const std::string& caption, const std::string& text, UINT style, const Layout& layout)
{
    const char* icon = nullptr;
    switch (style & 0xF0) {
    case MB_ICONSTOP:
        icon = "(X)";
        break;
    case MB_ICONQUESTION:
        icon = "(?)";
        break;
    case MB_ICONEXCLAMATION:
        icon = "(!)";
        break;
    case MB_ICONASTERISK:
        icon = "(i)";
        break;
    default:
        break;
    }
    const int iconColumns = icon != nullptr ? 5 : 0;
    const int maxText = std::max(10, std::min(60, layout.Columns() - 6 - iconColumns));
    std::vector<std::string> lines = WrapText(text, maxText);
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    int textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, CellsOfText(line));
    const std::string button = "[  OK  ]";
    int columns =
        std::max({textWidth + iconColumns + 4, CellsOfText(caption) + 4, static_cast<int>(button.size()) + 4});
    int textRows = static_cast<int>(lines.size());
    int rows = textRows + 5;  // caption, blank, text, blank, button, frame
    CellRect box = layout.Centre(rows, columns);
    DrawFrame(box, caption, Attribute(Look::Dialog));
    chtype attribute = Attribute(Look::Dialog);
    if (icon != nullptr)
        Put(box.row + 2, box.column + 2, icon, attribute | A_BOLD, 3);
    for (int i = 0; i < textRows; ++i)
        Put(box.row + 2 + i, box.column + 2 + iconColumns, lines[static_cast<std::size_t>(i)], attribute, maxText);
    Cell caret{box.row + rows - 2, box.column + (columns - static_cast<int>(button.size())) / 2};
    Put(caret.row, caret.column, button, Attribute(Look::FocusedButton), static_cast<int>(button.size()));
    return {caret.row, caret.column + 3};
}

void DrawBusySign(const std::string& text, const Layout& layout)
{
    int row = layout.Rows() - 1;
    chtype attribute = Attribute(Look::Busy);
    int width = std::min<int>(static_cast<int>(text.size()), layout.Columns());
    mvhline(row, 0, ' ' | attribute, layout.Columns());
    Put(row, (layout.Columns() - width) / 2, text, attribute, width);
}

}  // namespace win16::detail::tty
