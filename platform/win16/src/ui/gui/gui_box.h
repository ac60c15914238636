// A message box on the desktop: the caption, the text, the icon and the
// buttons of its style, over the window it belongs to.
#pragma once

#include "win16/windows.h"

#include <gtk/gtk.h>

namespace win16::detail::gui {

// The display has gone away (gui.cpp): nothing may talk to it any more.
bool DisplayLost();

class MessageBoxWindow {
public:
    MessageBoxWindow(GtkWindow* owner, const char* text, const char* caption, UINT style);
    MessageBoxWindow(const MessageBoxWindow&) = delete;
    MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;
    ~MessageBoxWindow();

    // The button pressed (IDOK, IDCANCEL, IDYES, IDNO), 0 while none is.
    int Answer() const { return m_answer; }
    // What the box gives when it cannot wait for the user any longer.
    int Dismissal() const;

private:
    static void OnResponse(GtkDialog* dialog, gint response, gpointer self);

    GtkWidget* m_dialog;
    UINT m_style;
    int m_answer = 0;
};

}  // namespace win16::detail::gui
