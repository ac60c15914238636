// What a drawing backend (the terminal UI, the desktop UI) may read of the
// window manager, and how it hands the user's input back: the one way in
// from a backend to USER, beside the Windows calls. Reading takes a copy;
// nothing here changes a window but the focus that FocusFirstTabStop sets
// and the dialog that EndIdleDialog ends. Geometry is in dialog units, so
// that one 4 x 8 dialog-unit cell is one character of the terminal
// (ui/edit_layout.h), and in the layer's pixels, which a desktop shows as
// they are.
//
// Input: ReadInput() should post what the user did with PostKey and
// PostCharacter rather than act at once. The messages go to the focused
// control, or to the active dialog when none of its controls has the focus,
// and the dialog's modal loop takes them through the same key handling as
// the DialogDriver, also when a click starts a nested loop (a job, a report
// over the key dialog). A mouse click can be posted as the DialogDriver's
// Click on the active dialog.
#pragma once

#include "win16/windows.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace win16::view {

struct EditView {
    std::vector<std::string> lines;  // the lines as wrapped, without line breaks
    int firstVisibleLine;
    int visibleLines;
    int charsPerLine;
    std::size_t selectionStart;  // byte offsets into the text
    std::size_t selectionEnd;
    int caretLine;    // index into `lines`
    int caretColumn;  // characters from the start of that line
    bool readOnly;
};

struct ControlView {
    HWND window;
    int id;
    std::string className;  // "button", "static" or "edit"
    std::string text;
    RECT rect;    // dialog units, relative to the dialog's top-left corner
    RECT pixels;  // the same in pixels
    DWORD style;
    bool enabled;
    bool focused;
    bool defaultButton;
    bool systemFont;  // WM_SETFONT with 0 asked for the system font
    std::optional<EditView> edit;
};

struct DialogView {
    HWND dialog;
    std::string caption;
    RECT rect;                          // dialog units on the screen
    RECT pixels;                        // the same in pixels
    bool enabled;                       // false while a nested dialog runs over it
    bool running;                       // EndDialog has not been called for it
    std::vector<ControlView> controls;  // in tab order
};

// The dialogs in their modal loops, the first one opened first; the last is
// the active dialog.
std::vector<DialogView> OpenDialogs();
// Whether one of them is still running.
bool AnyDialogRunning();
// One dialog, as OpenDialogs shows it; none when there is no such window.
std::optional<DialogView> ViewOfDialog(HWND dialog);
// Whether `window` is `ancestor` or lies inside it.
bool IsWithin(HWND ancestor, HWND window);
// The dialog manager's first focus: the dialog's first tab stop, unless one
// of its controls has the focus already.
void FocusFirstTabStop(HWND dialog);
// The screen in dialog units (GetSystemMetrics / 2).
int ScreenWidthDlu();
int ScreenHeightDlu();

// A key (VK_RETURN, VK_TAB, VK_LEFT, VK_BACK, ...), Shift held or not.
void PostKey(UINT virtualKey, bool shift);
// A character typed (a printable byte of the Windows character set).
void PostCharacter(char character);
// For a backend without a user: ends the dialog as Escape does, and with
// IDCANCEL if its procedure ignores Escape, so that nothing waits for ever.
void EndIdleDialog(HWND dialog);
// One wait of the message loop for any of its sources, as GetMessage
// sleeps; for a backend that waits for a box's answer.
void WaitForSources();

// For a backend that shows on a real screen: the screen's size in pixels
// (GetSystemMetrics), and its dialog font's average character width and
// height, by which dialog units become pixels. Set before the first dialog.
struct BaseUnits {
    int width = 8;
    int height = 16;
};
void SetScreenSize(int cx, int cy);
void SetDialogBaseUnits(BaseUnits units);

}  // namespace win16::view
