// The keyboard of the dialog manager: one implementation for every backend
// and for the DialogDriver. Escape sends IDCANCEL; Enter goes to a focused
// want-return edit as a line break, else to a focused push button, else to
// the default push button (IDOK when there is none); Tab and Shift+Tab move
// the focus through the tab stops; every other key goes to the focused
// control (or to the dialog when no control of it has the focus) as
// WM_KEYDOWN and, for a key that types one, WM_CHAR.
#pragma once

#include "win16/windows.h"

#include <optional>

namespace win16::detail {

// Shift held with a key travels in a bit of WM_KEYDOWN's lParam that Windows
// leaves reserved, since this layer has no keyboard state to ask.
inline constexpr LPARAM kShiftHeldFlag = 1 << 25;
inline constexpr LPARAM KeyDownParam(bool shift)
{
    return 1 | (shift ? kShiftHeldFlag : 0);
}
inline constexpr bool ShiftHeld(LPARAM lParam)
{
    return (lParam & kShiftHeldFlag) != 0;
}

// The character that the key types, as TranslateMessage makes it.
std::optional<char> CharacterOfKey(UINT virtualKey, bool shift);

void PressDialogKey(HWND dialog, UINT virtualKey, bool shift);
void TypeDialogCharacter(HWND dialog, char character);
// For the modal loop: a key message to the dialog or one of its controls is
// handled as the dialog's key; false for any other message.
bool HandleDialogMessage(HWND dialog, const MSG& msg);

// The first tab stop (enabled, visible, WS_TABSTOP) in tab order, or 0.
HWND FirstTabStop(HWND dialog);
// The focus as the dialog manager gives it: an edit control that receives
// it this way gets all its text selected.
void SetDialogFocus(HWND control);
// A mouse click on a control: a button is focused and clicked when enabled,
// an edit control is focused.
void ClickControl(HWND control);
// For backends without a user: ends the dialog as Escape does, and with
// IDCANCEL if its procedure ignores Escape, so that nothing waits for ever.
void EndIdleDialog(HWND dialog);

}  // namespace win16::detail
