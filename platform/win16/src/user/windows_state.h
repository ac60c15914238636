// The window manager's record of every window, shared by the modules that
// make up USER here: windows, queue, dialog manager, controls and the view
// that a drawing backend reads.
//
// Geometry: windows keep pixels. Dialog units become pixels by the dialog
// font's base units, its average character width and its height, as Windows
// computes them: x * width / 4 and y * height / 8, each rounded to the
// nearest pixel (MulDiv). The default base units, 8 x 16, make one dialog
// unit 2 pixels both ways, so that a 4 x 8 dialog-unit character cell is
// 8 x 16 pixels; the desktop UI sets those of its font. The text metrics of
// the edit control work back with PixelsToDlu. Child windows keep their
// position relative to their parent's top-left corner, top-level windows
// theirs on the screen.
#pragma once

#include "ui/view.h"
#include "win16/windows.h"

#include <cstddef>
#include <string>
#include <vector>

namespace win16::detail {

using view::BaseUnits;
BaseUnits DialogBaseUnits();
// Before the first dialog is made.
void SetDialogBaseUnits(BaseUnits units);
int DluToPixelsX(int dlu);
int DluToPixelsY(int dlu);
// Rounded down.
int PixelsToDluX(int pixels);
int PixelsToDluY(int pixels);

// The built-in window classes; Custom is a class a caller registered.
enum class WindowKind { Custom, Dialog, Button, Static, Edit, TaskWindow };

inline constexpr char kDialogClass[] = "#32770";
inline constexpr char kTaskWindowClass[] = "WinOldAp";

struct EditState {
    std::size_t anchor = 0;  // the fixed end of the selection
    std::size_t caret = 0;   // the moving end; the caret stands here
    int firstVisibleLine = 0;
};

struct DialogState {
    DLGPROC proc = nullptr;
    int templateId = 0;
    bool ended = false;
    int result = 0;
    std::string faceName;  // the template's font, when it sets one
    int pointSize = 0;
};

struct Window {
    HWND handle = 0;
    WindowKind kind = WindowKind::Custom;
    WNDPROC proc = nullptr;
    std::string className;
    std::string text;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    HWND parent = 0;  // child windows only
    HWND owner = 0;   // top-level windows only
    WORD id = 0;
    HINSTANCE instance = 0;
    HTASK task = 0;
    bool enabled = true;
    bool destroying = false;     // DestroyWindow has begun on it
    HFONT font = 0;              // 0: the system font
    std::vector<HWND> children;  // in creation order, which is the tab order
    EditState edit;
    DialogState dialog;
};

// What CreateWindow and the dialog manager ask for.
struct WindowRequest {
    const char* className = nullptr;
    const char* text = nullptr;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    HWND parent = 0;  // the parent of a WS_CHILD window, else the owner
    WORD id = 0;
    HINSTANCE instance = 0;
    HTASK task = 0;
    DLGPROC dialogProc = nullptr;
    int templateId = 0;
};

// The window's record, or null. Records stay put while the window lives, but
// any message sent may destroy a window: look the record up again after
// sending.
Window* FindWindowRecord(HWND window);
// Creates the window and sends it WM_CREATE; 0 when the class is unknown, a
// child has no valid parent, or WM_CREATE refused.
HWND NewWindow(const WindowRequest& request);
bool IsChildWindow(const Window& window);
// True when `window` is `ancestor` or lies inside it.
bool IsWithin(HWND ancestor, HWND window);
// The window's rectangle on the screen, in pixels.
RECT ScreenRect(const Window& window);
// Top-level windows, top of the Z order first.
const std::vector<HWND>& ZOrder();

// Something a drawing backend shows has changed.
void NotifyChanged();
// WM_COMMAND from a control to its parent: the id in wParam, the control and
// the notification code in lParam (low and high word, as Windows 3.1 has it).
void NotifyParent(HWND control, UINT code);
// The screen's size in pixels, as GetSystemMetrics gives it; a backend that
// shows on a real screen sets it.
void SetScreenSize(int cx, int cy);

// The window procedures of the built-in classes.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace win16::detail
