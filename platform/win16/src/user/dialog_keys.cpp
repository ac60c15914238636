// The dialog manager's keys and clicks (see dialog_keys.h).
#include "user/dialog_keys.h"

#include "user/controls.h"
#include "user/dialog.h"
#include "user/windows_state.h"

namespace win16::detail {

namespace {

// Where a key goes: the focused control of the dialog, or the dialog itself.
HWND KeyTarget(HWND dialog)
{
    HWND focus = GetFocus();
    // Focus in a window outside this dialog counts as no focus, so the key falls back to the
    // dialog window itself.
    return focus != 0 && IsWithin(dialog, focus) ? focus : dialog;
}

void SendCommand(HWND dialog, int id, HWND control)
{
    // The command goes straight to the dialog, and `control` may be 0: Escape and Enter still
    // deliver IDCANCEL or IDOK when no control has that id.
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(control, BN_CLICKED));
}

bool IsTabStop(const Window& control)
{
    constexpr DWORD kNeeded = WS_TABSTOP | WS_VISIBLE;
    // Both bits must be set; a test for a nonzero result would accept a hidden control that has
    // only WS_TABSTOP.
    return (control.style & kNeeded) == kNeeded && control.enabled;
}

bool TakesReturn(const Window& control)
{
    constexpr DWORD kNeeded = ES_MULTILINE | ES_WANTRETURN;
    return control.kind == WindowKind::Edit && (control.style & kNeeded) == kNeeded;
}

void PressEnter(HWND dialog)
{
    // With no control focused this is the dialog's own record, which is neither an edit nor a
    // button, so the search for a default button decides.
    const Window* focus = FindWindowRecord(KeyTarget(dialog));
    if (focus != nullptr && TakesReturn(*focus)) {
        SendMessage(focus->handle, WM_CHAR, '\r', KeyDownParam(false));
        return;
    }
    // A focused push button is the default one while it has the focus, as
    // in Windows.
    if (focus != nullptr && focus->kind == WindowKind::Button && focus->enabled) {
        SendCommand(dialog, focus->id, focus->handle);
        return;
    }
    const Window* record = FindWindowRecord(dialog);
    if (record == nullptr)
        return;
    for (HWND child : record->children) {
        const Window* control = FindWindowRecord(child);
        // The first default button in child order settles the key. A disabled one swallows it, and
        // IDOK below is sent only when no default button exists.
        if (control != nullptr && IsDefaultPushButton(*control)) {
            // A disabled default button cannot be pressed, by Enter either.
            if (control->enabled)
                SendCommand(dialog, control->id, child);
            return;
        }
    }
    SendCommand(dialog, IDOK, GetDlgItem(dialog, IDOK));
}

void MoveFocus(HWND dialog, bool backwards)
{
    const Window* record = FindWindowRecord(dialog);
    if (record == nullptr)
        return;
    std::vector<HWND> stops;
    for (HWND child : record->children) {
        const Window* control = FindWindowRecord(child);
        if (control != nullptr && IsTabStop(*control))
            stops.push_back(child);
    }
    if (stops.empty())
        return;
    // The control that holds the focus, and its place among the controls.
    HWND focus = GetFocus();
    int count = static_cast<int>(record->children.size());
    int current = -1;
    for (int i = 0; i < count; ++i) {
        if (IsWithin(record->children[static_cast<std::size_t>(i)], focus))
            current = i;
    }
    HWND next = backwards ? stops.back() : stops.front();
    if (current >= 0) {
        int step = backwards ? -1 : 1;
        // The walk covers all children, not just `stops`, so it also starts correctly from a
        // focused control that is no tab stop. Adding `count` keeps the index from going negative:
        // with 4 children, Shift+Tab from index 0 gives (0 - 1 + 4) % 4 = 3. The last step, i ==
        // count, comes back to the current control, which keeps the focus if it is the only stop.
        for (int i = 1; i <= count; ++i) {
            HWND candidate = record->children[static_cast<std::size_t>((current + step * i + count) % count)];
            const Window* control = FindWindowRecord(candidate);
            if (control != nullptr && IsTabStop(*control)) {
                next = candidate;
                break;
            }
        }
    }
    SetDialogFocus(next);
}

}  // namespace

std::optional<char> CharacterOfKey(UINT virtualKey, bool shift)
{
    switch (virtualKey) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
        // These key codes equal their character codes, for instance VK_TAB and '\t' are both 9.
        return static_cast<char>(virtualKey);
    default:
        break;
    }
    if (virtualKey >= '0' && virtualKey <= '9')
        return static_cast<char>(virtualKey);
    // Letter keys carry the uppercase code, so without Shift 'C' becomes 'C' - 'A' + 'a' = 'c'.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<char>(shift ? virtualKey : virtualKey - 'A' + 'a');
    return std::nullopt;
}

void PressDialogKey(HWND dialog, UINT virtualKey, bool shift)
{
    switch (virtualKey) {
    case VK_ESCAPE:
        SendCommand(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
        return;
    case VK_RETURN:
        PressEnter(dialog);
        return;
    case VK_TAB:
        MoveFocus(dialog, shift);
        return;
    default:
        break;
    }
    LPARAM param = KeyDownParam(shift);
    SendMessage(KeyTarget(dialog), WM_KEYDOWN, static_cast<WPARAM>(virtualKey), param);
    // The target is looked up again because the WM_KEYDOWN handler may have moved the focus. An
    // edit control acts on Backspace only through this WM_CHAR, and a button on Space likewise;
    // VK_DELETE types no character and ends with WM_KEYDOWN.
    if (std::optional<char> character = CharacterOfKey(virtualKey, shift))
        SendMessage(KeyTarget(dialog), WM_CHAR, static_cast<BYTE>(*character), param);
}

void TypeDialogCharacter(HWND dialog, char character)
{
    // The cast to BYTE keeps characters from 0x80 up from being sign-extended where char is
    // signed.
    SendMessage(KeyTarget(dialog), WM_CHAR, static_cast<BYTE>(character), KeyDownParam(false));
}

bool HandleDialogMessage(HWND dialog, const MSG& msg)
{
    // The message's window only decides whether the key belongs to this dialog; the receiver is
    // chosen from the focus at the time of handling, so keys queued before a focus change reach
    // the newly focused control.
    if ((msg.message != WM_KEYDOWN && msg.message != WM_CHAR) || msg.hwnd == 0 || !IsWithin(dialog, msg.hwnd))
        return false;
    if (msg.message == WM_KEYDOWN)
        PressDialogKey(dialog, msg.wParam, ShiftHeld(msg.lParam));
    else
        TypeDialogCharacter(dialog, static_cast<char>(msg.wParam));
    return true;
}

HWND FirstTabStop(HWND dialog)
{
    const Window* record = FindWindowRecord(dialog);
    if (record == nullptr)
        return 0;
    for (HWND child : record->children) {
        const Window* control = FindWindowRecord(child);
        if (control != nullptr && IsTabStop(*control))
            return child;
    }
    return 0;
}

void SetDialogFocus(HWND control)
{
    SetFocus(control);
    // Looked up only after SetFocus, whose notifications run the parent's code. The selection runs
    // from 0 to 0xFFFF, the end of the text, which leaves the caret there and scrolls it into
    // view.
    const Window* record = FindWindowRecord(control);
    if (record != nullptr && record->kind == WindowKind::Edit)
        SendMessage(control, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
}

void ClickControl(HWND control)
{
    const Window* record = FindWindowRecord(control);
    if (record == nullptr || !record->enabled)
        return;
    if (record->kind == WindowKind::Button) {
        // The focus moves first, so the parent's BN_CLICKED handler already finds it on the
        // button. Plain SetFocus, unlike SetDialogFocus, leaves an edit control's selection as it
        // was.
        SetFocus(control);
        ClickButton(control);
    } else if (record->kind == WindowKind::Edit) {
        SetFocus(control);
    }
}

void EndIdleDialog(HWND dialog)
{
    PressDialogKey(dialog, VK_ESCAPE, false);
    // SendMessage has returned by now, so a dialog that ended itself on Escape keeps its own
    // result.
    if (DialogRunning(dialog))
        EndDialog(dialog, IDCANCEL);
}

}  // namespace win16::detail
