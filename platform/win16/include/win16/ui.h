// Choosing the UI backend, and driving dialogs from a program: the host's
// action lists, the tests' scripts and the terminal UI all go through the
// DialogDriver, which acts as a user would (keys, clicks, typing) on the
// dialog manager.
#pragma once

#include "windows.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace win16 {

enum class UiKind {
    Headless,  // boxes and dialogs written to standard error, answered at once
    Script,    // tests answer boxes and drive dialogs; an unhandled dialog is an error
    Tty,       // interactive curses UI on the 4 x 8 dialog-unit grid
    Gui,       // windows on the desktop, with GTK 3
};

// Chosen once when the host starts, before the first box or dialog. True
// when the UI serves as chosen; a gui without a display (or whose plugin
// cannot be loaded) leaves the headless UI in charge, gives false and says
// why in `failure`. A tty without a terminal falls back to headless too, and
// says so on standard error itself.
WIN16_CXX_API bool SelectUi(UiKind kind, std::string* failure = nullptr);
WIN16_CXX_API UiKind CurrentUi();

// What a user can do to, and see of, a running dialog. Every call acts on the
// dialog given at construction and its controls by id.
class __attribute__((visibility("default"))) DialogDriver {
public:
    explicit DialogDriver(HWND dialog) : m_dialog(dialog) {}

    HWND Dialog() const { return m_dialog; }
    std::string Caption() const;
    HWND Item(int id) const;
    std::string Text(int id) const;
    bool Enabled(int id) const;
    HWND Focus() const;
    std::pair<int, int> Selection(int id) const;  // start and end of the edit control's selection
    int LineCount(int id) const;                  // EM_GETLINECOUNT
    int FirstVisibleLine(int id) const;           // after caret scrolling
    RECT WindowRect(int id = 0) const;            // 0: the dialog itself
    bool Running() const;                         // the dialog has not ended yet

    // Focuses control `id` and types `text` key by key, as a user would:
    // "\n" is the Enter key, "\b" Backspace, "\t" Tab; other bytes are characters.
    void Type(int id, const std::string& text) const;
    // Selects all of an edit control's text and deletes it, as a user would.
    void Clear(int id) const;
    // A mouse click on a button: BN_CLICKED to the dialog, if the button is enabled.
    void Click(int id) const;
    // A key pressed in the dialog (VK_ESCAPE, VK_RETURN, VK_TAB, ...).
    void Key(UINT virtualKey) const;
    // The key pressed with Shift held (Shift+Tab).
    void ShiftKey(UINT virtualKey) const;

private:
    HWND m_dialog;
};

// A handler that acts on the next dialog that comes up, once its initial
// messages (WM_INITDIALOG and what that posted) have been handled. Handlers
// are taken in order, one per dialog, nested dialogs included. When a
// handler returns and its dialog still runs, the backend takes over: headless
// ends it as Escape would, script records an unhandled dialog and ends it so,
// tty lets the user go on.
using DialogHandler = std::function<void(DialogDriver&)>;
WIN16_CXX_API void QueueDialogHandler(DialogHandler handler);
WIN16_CXX_API std::size_t PendingDialogHandlers();

// What the layer has shown, kept for every backend.
struct BoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};
struct DialogRecord {
    int templateId;
    HWND owner;
    std::string caption;
    bool handled;  // a queued handler acted on it
};
WIN16_CXX_API const std::vector<BoxRecord>& ShownBoxes();
WIN16_CXX_API const std::vector<UINT>& Beeps();
WIN16_CXX_API const std::vector<DialogRecord>& ShownDialogs();
WIN16_CXX_API const std::vector<HCURSOR>& CursorHistory();  // every cursor SetCursor made current
WIN16_CXX_API void ClearUiRecords();

// Script backend: answers for the next message boxes, in order; IDOK when
// none is queued.
WIN16_CXX_API void QueueBoxAnswer(int answer);

}  // namespace win16
