// One running dialog of the window manager as a GTK window: a modal frame
// with the caption and no window menu, and one widget per control at its
// place in the layer's pixels, which the templates' dialog units became by
// the dialog font's base units. The widgets
// show the window manager's state and hold none of their own: every key and
// click goes back to the dialog manager, whose change then comes back here
// through Update.
#pragma once

#include "ui/view.h"

#include <gtk/gtk.h>

#include <map>
#include <utility>
#include <string>

namespace win16::detail::gui {

class DialogWindow {
public:
    DialogWindow(const view::DialogView& dialog, GtkWindow* owner);
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;
    ~DialogWindow();

    // Shows the dialog's state; `active` is the dialog that takes the keys.
    void Update(const view::DialogView& dialog, bool active);
    GtkWindow* Window() const { return m_window; }
    // The display has gone: the window is left to it, unspoken to.
    void Abandon() { m_window = nullptr; }

private:
    struct Control {
        GtkWidget* outer = nullptr;   // the widget placed in the dialog
        GtkWidget* widget = nullptr;  // the one that shows the text and takes the focus
        std::string text;             // as last shown
        bool placed = false;
        bool enabled = true;
        std::pair<std::size_t, std::size_t> selection{static_cast<std::size_t>(-1), 0};
    };

    Control MakeControl(const view::ControlView& control);
    void UpdateControl(Control& shown, const view::ControlView& control);
    void UpdateEdit(Control& shown, const view::ControlView& control);

    static gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void OnClicked(GtkButton* button, gpointer self);
    static gboolean OnEditPress(GtkWidget* widget, GdkEventButton* event, gpointer self);

    HWND m_dialog;
    GtkWindow* m_window;
    GtkWidget* m_fixed;
    // What the window shows now: GTK is told only of changes, as every call
    // of it queues work (a redraw, a property for the X server) that would
    // wake the loop again.
    std::string m_caption;
    bool m_shown = false;
    bool m_enabled = true;
    bool m_active = false;
    GtkWidget* m_focus = nullptr;
    GtkWidget* m_default = nullptr;
    std::map<HWND, Control> m_controls;
};

}  // namespace win16::detail::gui
