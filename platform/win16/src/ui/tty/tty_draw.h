// Drawing for the tty backend: the open dialogs from the window view on the
// 4 x 8 dialog-unit grid (one cell per character), message boxes and the
// busy sign. Every call draws into the curses screen; the caller refreshes.
#pragma once

#include "ui/view.h"

#include <optional>
#include <string>
#include <vector>

namespace win16::detail::tty {

struct Cell {
    int row;
    int column;
};

struct CellRect {
    int row;
    int column;
    int rows;
    int columns;
};

// The system's screen (640 x 480 pixels unless set) centred on the terminal;
// a window that would stand partly outside the terminal is moved in.
class Layout {
public:
    Layout(int terminalRows, int terminalColumns, int screenWidthDlu, int screenHeightDlu);
    CellRect PlaceWindow(const RECT& screenDlu) const;
    CellRect Centre(int rows, int columns) const;
    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }

private:
    CellRect KeepInside(CellRect rect) const;

    int m_rows;
    int m_columns;
    int m_offsetRow;
    int m_offsetColumn;
};

// Colours when the terminal has them, attributes when not.
void SetUpLooks();

// The whole picture: the desktop, then every open dialog, the first opened
// first, so that the active one stands on top. Returns where the caret
// belongs: in the active dialog's focused control.
std::optional<Cell> DrawDialogs(const std::vector<view::DialogView>& dialogs, const Layout& layout);

// A message box over whatever is drawn: caption, icon, text and its one
// button, focused. Returns the caret's cell (on the button).
Cell DrawMessageBox(const std::string& caption, const std::string& text, UINT style, const Layout& layout);

// The busy sign on the terminal's last line.
void DrawBusySign(const std::string& text, const Layout& layout);

}  // namespace win16::detail::tty
