// The edit control: single- or multi-line text with a selection and a caret,
// word wrap on the 4 x 8 cell grid (edit_layout.h), a first visible line
// that follows the caret, ES_READONLY (the user cannot change the text; the
// program still can) and EN_CHANGE to the parent on every change of the
// text: typing, Backspace, Delete, EM_REPLACESEL and WM_SETTEXT. Windows 3.1
// edit controls announce a WM_SETTEXT with EN_CHANGE too, and the key dialog
// relies on it to set its buttons when the key block is loaded.
//
// Positions are byte offsets into the text; CR LF is one line break, and the
// caret keys and Backspace and Delete step over it as one. EM_SETSEL and
// EM_GETSEL carry 16-bit positions, as in Windows 3.1; 0xFFFF as the end of
// EM_SETSEL is the end of the text however long it is.
#include "user/dialog_keys.h"
#include "user/edit.h"
#include "user/windows_params.h"

#include <algorithm>
#include <string_view>

namespace win16::detail {

namespace {

constexpr WORD kWholeText = 0xFFFF;

bool ReadOnly(const Window& edit)
{
    return (edit.style & ES_READONLY) != 0;
}

std::size_t SelectionStart(const Window& edit)
{
    return std::min(edit.edit.anchor, edit.edit.caret);
}

std::size_t SelectionEnd(const Window& edit)
{
    return std::max(edit.edit.anchor, edit.edit.caret);
}

bool BreakAt(const std::string& text, std::size_t offset)
{
    return text.compare(offset, 2, "\r\n") == 0;
}

std::size_t PreviousPosition(const std::string& text, std::size_t offset)
{
    if (offset >= 2 && BreakAt(text, offset - 2))
        return offset - 2;
    return offset > 0 ? offset - 1 : 0;
}

std::size_t NextPosition(const std::string& text, std::size_t offset)
{
    if (BreakAt(text, offset))
        return offset + 2;
    return std::min(offset + 1, text.size());
}

void ScrollCaretIntoView(Window& edit)
{
    std::vector<EditLine> lines = LinesOfEdit(edit);
    int caretLine = static_cast<int>(LineOfOffset(lines, edit.edit.caret));
    int visible = MetricsOfEdit(edit).visibleLines;
    int& first = edit.edit.firstVisibleLine;
    if (caretLine < first)
        first = caretLine;
    else if (caretLine >= first + visible)
        first = caretLine - visible + 1;
    first = std::clamp(first, 0, static_cast<int>(lines.size()) - 1);
}

// The one way the text changes after it was set: the selection gives way to
// `insert`, the caret stands behind it, and the parent hears EN_CHANGE.
void ReplaceSelection(HWND window, std::string_view insert)
{
    Window* edit = FindWindowRecord(window);
    if (edit == nullptr)
        return;
    std::size_t start = SelectionStart(*edit);
    std::size_t end = SelectionEnd(*edit);
    if (start == end && insert.empty())
        return;
    edit->text.replace(start, end - start, insert);
    edit->edit.anchor = edit->edit.caret = start + insert.size();
    ScrollCaretIntoView(*edit);
    NotifyChanged();
    NotifyParent(window, EN_CHANGE);
}

// Backspace and Delete: the selection, or the character (or line break)
// before or behind the caret.
void DeleteCharacter(HWND window, bool forward)
{
    Window* edit = FindWindowRecord(window);
    if (edit == nullptr || ReadOnly(*edit))
        return;
    if (edit->edit.anchor == edit->edit.caret) {
        const std::string& text = edit->text;
        edit->edit.anchor = forward ? NextPosition(text, edit->edit.caret) : PreviousPosition(text, edit->edit.caret);
    }
    ReplaceSelection(window, {});
}

void TypeCharacter(HWND window, BYTE character)
{
    const Window* edit = FindWindowRecord(window);
    if (edit == nullptr || ReadOnly(*edit))
        return;
    if (character == '\b') {
        DeleteCharacter(window, false);
    } else if (character == '\r' || character == '\n') {
        if ((edit->style & ES_MULTILINE) != 0)
            ReplaceSelection(window, "\r\n");
    } else if (character >= 0x20 && character != 0x7F) {
        char typed = static_cast<char>(character);
        ReplaceSelection(window, std::string_view(&typed, 1));
    }
}

// The caret keys; with Shift the selection grows or shrinks from its anchor.
void MoveCaret(Window& edit, UINT key, bool extend)
{
    const std::string& text = edit.text;
    std::vector<EditLine> lines = LinesOfEdit(edit);
    std::size_t line = LineOfOffset(lines, edit.edit.caret);
    std::size_t column = std::min(edit.edit.caret - lines[line].start, lines[line].length);
    bool selection = edit.edit.anchor != edit.edit.caret;
    auto toLine = [&](std::size_t target) { return lines[target].start + std::min(column, lines[target].length); };
    auto page = static_cast<std::size_t>(MetricsOfEdit(edit).visibleLines);
    std::size_t& caret = edit.edit.caret;
    switch (key) {
    case VK_LEFT:
        caret = selection && !extend ? SelectionStart(edit) : PreviousPosition(text, caret);
        break;
    case VK_RIGHT:
        caret = selection && !extend ? SelectionEnd(edit) : NextPosition(text, caret);
        break;
    case VK_HOME:
        caret = lines[line].start;
        break;
    case VK_END:
        caret = lines[line].start + lines[line].length;
        break;
    case VK_UP:
        caret = toLine(line > 0 ? line - 1 : 0);
        break;
    case VK_DOWN:
        caret = toLine(std::min(line + 1, lines.size() - 1));
        break;
    case VK_PRIOR:
        caret = toLine(line > page ? line - page : 0);
        break;
    case VK_NEXT:
        caret = toLine(std::min(line + page, lines.size() - 1));
        break;
    default:
        return;
    }
    if (!extend)
        edit.edit.anchor = caret;
    ScrollCaretIntoView(edit);
    NotifyChanged();
}

LRESULT SetSelection(Window& edit, WPARAM noScroll, LPARAM range)
{
    std::size_t size = edit.text.size();
    WORD start = LOWORD(range);
    WORD end = HIWORD(range);
    if (start == kWholeText) {
        // A start of -1 takes the selection away; the caret stays.
        edit.edit.anchor = edit.edit.caret;
    } else {
        edit.edit.anchor = std::min<std::size_t>(start, size);
        edit.edit.caret = end == kWholeText ? size : std::min<std::size_t>(end, size);
    }
    if (noScroll == 0)
        ScrollCaretIntoView(edit);
    NotifyChanged();
    return TRUE;
}

}  // namespace

EditMetrics MetricsOfEdit(const Window& edit)
{
    return MeasureEdit(PixelsToDluX(edit.cx), PixelsToDluY(edit.cy), edit.style);
}

std::vector<EditLine> LinesOfEdit(const Window& edit)
{
    return LayOutEditText(edit.text, MetricsOfEdit(edit).charsPerLine, LineBreakingOf(edit.style));
}

LRESULT EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* edit = FindWindowRecord(window);
    if (edit == nullptr)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        DefWindowProc(window, message, wParam, lParam);
        edit->edit = EditState{};
        NotifyChanged();
        NotifyParent(window, EN_CHANGE);
        return TRUE;
    case WM_CHAR:
        TypeCharacter(window, static_cast<BYTE>(wParam));
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_DELETE)
            DeleteCharacter(window, true);
        else
            MoveCaret(*edit, wParam, ShiftHeld(lParam));
        return 0;
    case EM_SETSEL:
        return SetSelection(*edit, wParam, lParam);
    case EM_GETSEL: {
        auto clip = [](std::size_t offset) { return static_cast<WORD>(std::min<std::size_t>(offset, 0xFFFF)); };
        return MAKELONG(clip(SelectionStart(*edit)), clip(SelectionEnd(*edit)));
    }
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(LinesOfEdit(*edit).size());
    case EM_REPLACESEL: {
        std::optional<PointerTarget> text = ResolvePointerParam(lParam);
        ReplaceSelection(window, text ? std::string_view(static_cast<const char*>(text->pointer), text->size)
                                      : std::string_view());
        return 0;
    }
    case WM_SETFOCUS:
        NotifyParent(window, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyParent(window, EN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace win16::detail
