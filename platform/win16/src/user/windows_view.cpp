// The view of the window manager for a drawing backend (see ui/view.h).
#include "ui/view.h"

#include "user/controls.h"
#include "user/dialog_keys.h"
#include "user/dialog.h"
#include "user/edit.h"
#include "user/queue.h"
#include "user/windows_state.h"

#include <algorithm>

namespace win16::view {

using namespace detail;

namespace {

// Copies the window manager's records into plain view structures for a drawing backend, and passes
// the backend's input and settings the other way. ViewOfDialog builds one dialog and its children
// through ViewOfControl, which adds ViewOfEdit's result for edit controls; OpenDialogs repeats
// that for the modal dialogs. Rectangles are given twice, in dialog units and in pixels. Keys
// become posted messages to the window that InputTarget picks.
RECT ToDlu(int left, int top, int cx, int cy)
{
    auto x = [](int pixels) { return static_cast<std::int16_t>(PixelsToDluX(pixels)); };
    auto y = [](int pixels) { return static_cast<std::int16_t>(PixelsToDluY(pixels)); };
    // Both edges are converted and rounded down, not the width: at 2 pixels a unit, left 3 and cx
    // 5 give edges 1 and 4, so 3 units wide, where 5 pixels alone would give 2.
    return RECT{x(left), y(top), x(left + cx), y(top + cy)};
}

RECT Pixels(int left, int top, int cx, int cy)
{
    auto at = [](int pixels) { return static_cast<std::int16_t>(pixels); };
    return RECT{at(left), at(top), at(left + cx), at(top + cy)};
}

EditView ViewOfEdit(const Window& control)
{
    EditMetrics metrics = MetricsOfEdit(control);
    std::vector<EditLine> lines = LinesOfEdit(control);
    std::size_t caretLine = LineOfOffset(lines, control.edit.caret);
    EditView view{};
    for (const EditLine& line : lines)
        view.lines.push_back(control.text.substr(line.start, line.length));
    view.firstVisibleLine = control.edit.firstVisibleLine;
    view.visibleLines = metrics.visibleLines;
    view.charsPerLine = metrics.charsPerLine;
    // The anchor may lie behind the caret: anchor 7 and caret 3 give a selection from 3 to 7.
    view.selectionStart = std::min(control.edit.anchor, control.edit.caret);
    view.selectionEnd = std::max(control.edit.anchor, control.edit.caret);
    view.caretLine = static_cast<int>(caretLine);
    // The caret is an offset into the whole text, so 12 in a line that starts at 10 is column 2.
    // The index is unchecked: LinesOfEdit must yield a line even for an empty text.
    view.caretColumn = static_cast<int>(control.edit.caret - lines[caretLine].start);
    view.readOnly = (control.style & ES_READONLY) != 0;
    return view;
}

ControlView ViewOfControl(const Window& control)
{
    ControlView view{};
    view.window = control.handle;
    view.id = control.id;
    view.className = control.className;
    view.text = control.text;
    // Relative to the parent's top-left corner, unlike the dialog's own rectangle, which is on the
    // screen.
    view.rect = ToDlu(control.x, control.y, control.cx, control.cy);
    view.pixels = Pixels(control.x, control.y, control.cx, control.cy);
    view.style = control.style;
    view.enabled = control.enabled;
    view.focused = GetFocus() == control.handle;
    view.defaultButton = IsDefaultPushButton(control);
    view.systemFont = control.font == 0;
    if (control.kind == WindowKind::Edit)
        view.edit = ViewOfEdit(control);
    return view;
}

// Where posted keys go: the focus, or the active dialog.
HWND InputTarget()
{
    HWND focus = GetFocus();
    // The focus wins even while a dialog is open; with neither, the result is 0.
    if (focus != 0 || ModalDialogs().empty())
        return focus;
    return ModalDialogs().back();
}

}  // namespace

std::optional<DialogView> ViewOfDialog(HWND dialog)
{
    const Window* record = FindWindowRecord(dialog);
    if (record == nullptr)
        return std::nullopt;
    DialogView view{};
    view.dialog = dialog;
    view.caption = record->text;
    RECT screen = ScreenRect(*record);
    view.rect = ToDlu(screen.left, screen.top, record->cx, record->cy);
    view.pixels = Pixels(screen.left, screen.top, record->cx, record->cy);
    view.enabled = record->enabled;
    view.running = DialogRunning(dialog);
    for (HWND child : record->children) {
        // A child whose record is gone is left out of the view.
        if (const Window* control = FindWindowRecord(child))
            view.controls.push_back(ViewOfControl(*control));
    }
    return view;
}

std::vector<DialogView> OpenDialogs()
{
    std::vector<DialogView> dialogs;
    for (HWND dialog : ModalDialogs()) {
        if (std::optional<DialogView> view = ViewOfDialog(dialog))
            dialogs.push_back(std::move(*view));
    }
    return dialogs;
}

bool AnyDialogRunning()
{
    return std::any_of(ModalDialogs().begin(), ModalDialogs().end(), DialogRunning);
}

bool IsWithin(HWND ancestor, HWND window)
{
    // The qualifier is needed: a plain IsWithin would find this function first and call itself
    // without end.
    return detail::IsWithin(ancestor, window);
}

void FocusFirstTabStop(HWND dialog)
{
    HWND focus = GetFocus();
    // Focus already in the dialog stays where it is, so a repeated call does not move the user.
    if (focus != 0 && detail::IsWithin(dialog, focus))
        return;
    if (HWND first = FirstTabStop(dialog))
        SetFocus(first);
}

int ScreenWidthDlu()
{
    return PixelsToDluX(GetSystemMetrics(SM_CXSCREEN));
}

int ScreenHeightDlu()
{
    return PixelsToDluY(GetSystemMetrics(SM_CYSCREEN));
}

void PostKey(UINT virtualKey, bool shift)
{
    PostMessage(InputTarget(), WM_KEYDOWN, static_cast<WPARAM>(virtualKey), KeyDownParam(shift));
}

void PostCharacter(char character)
{
    // Through BYTE, since a signed char 0xE4 would otherwise widen to 0xFFE4 in the 16-bit wParam.
    PostMessage(InputTarget(), WM_CHAR, static_cast<BYTE>(character), KeyDownParam(false));
}

void EndIdleDialog(HWND dialog)
{
    detail::EndIdleDialog(dialog);
}

void WaitForSources()
{
    ServiceSources(Wait::UntilSomethingHappens);
}

void SetScreenSize(int cx, int cy)
{
    detail::SetScreenSize(cx, cy);
}

void SetDialogBaseUnits(BaseUnits units)
{
    detail::SetDialogBaseUnits(units);
}

}  // namespace win16::view
