/*
 * Mirrors one dialog of the window manager in GTK widgets and carries the user's input back the
 * other way. The constructor builds the frame and runs Update, which makes a widget when it first
 * meets a control's window and later passes on only what differs from the state kept in that
 * control's entry. The key and click handlers look the dialog up afresh through DialogOf, ignore
 * input for one that has ended or is not on top, and otherwise post messages or move the focus in
 * the window manager. What they cause becomes visible when Update runs with a newer view.
 */
#include "ui/gui/gui_dialog.h"

#include "ui/gui/gui_keys.h"
#include "ui/gui/gui_text.h"
#include "ui/plugin/mnemonics.h"
#include "ui/plugin/shown_text.h"

#include <optional>

namespace win16::detail::gui {

namespace {

// Each widget knows its control's window and id.
constexpr char kHandleKey[] = "win16-handle";
constexpr char kIdKey[] = "win16-id";

// The handle is kept in the pointer value itself, so there is nothing to free, and a widget
// without the entry gives 0.
HWND HandleOf(gpointer widget)
{
    return static_cast<HWND>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), kHandleKey)));
}

int IdOf(gpointer widget)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kIdKey));
}

// The data goes on the widget that raises the signals, since OnClicked and OnEditPress get just
// that widget to read it from.
void SetControl(GtkWidget* widget, const view::ControlView& control)
{
    g_object_set_data(G_OBJECT(widget), kHandleKey, GUINT_TO_POINTER(control.window));
    g_object_set_data(G_OBJECT(widget), kIdKey, GINT_TO_POINTER(control.id));
}

// The running dialog of this window, as the window manager has it now.
std::optional<view::DialogView> DialogOf(HWND dialog, bool* active)
{
    // The view is fetched anew for each event, as the dialog may have ended or been covered since
    // the last Update.
    std::vector<view::DialogView> dialogs = view::OpenDialogs();
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        // Input belongs to the last open dialog while it is enabled: of three, index 2 can be
        // active and index 1 cannot.
        if (dialogs[i].dialog == dialog) {
            *active = i + 1 == dialogs.size() && dialogs[i].enabled;
            return dialogs[i];
        }
    }
    // `*active` is not written here, so callers start it at false.
    return std::nullopt;
}

}  // namespace

DialogWindow::DialogWindow(const view::DialogView& dialog, GtkWindow* owner) : m_dialog(dialog.dialog)
{
    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(m_window));
    gtk_style_context_add_class(style, kDialogStyleClass);
    gtk_style_context_add_class(style, kTemplateStyleClass);
    gtk_window_set_type_hint(m_window, GDK_WINDOW_TYPE_HINT_DIALOG);
    // Without resizing the window takes the size its content asks for, which is the size requested
    // for m_fixed below.
    gtk_window_set_resizable(m_window, FALSE);
    // A modal frame without a window menu, as the templates have it.
    gtk_window_set_deletable(m_window, FALSE);
    gtk_window_set_modal(m_window, TRUE);
    atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(m_window)), ATK_ROLE_DIALOG);
    if (owner != nullptr)
        gtk_window_set_transient_for(m_window, owner);
    m_fixed = gtk_fixed_new();
    const RECT& frame = dialog.pixels;
    // Right and bottom lie just outside the frame: left 100 and right 400 make it 300 wide.
    gtk_widget_set_size_request(m_fixed, frame.right - frame.left, frame.bottom - frame.top);
    gtk_container_add(GTK_CONTAINER(m_window), m_fixed);
    gtk_window_move(m_window, frame.left, frame.top);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDelete), this);
    // The first Update fills m_fixed, so it has to come before the widget tree is shown.
    Update(dialog, true);
    gtk_widget_show_all(GTK_WIDGET(m_window));
    gtk_window_present(m_window);
}

// Destroying the toplevel takes its child widgets with it, so the pointers in m_controls need no
// release of their own. After Abandon the pointer is null and GTK is not called.
DialogWindow::~DialogWindow()
{
    if (m_window != nullptr)
        gtk_widget_destroy(GTK_WIDGET(m_window));
}

// Makes the widget without text, size or place. Update places it, and UpdateControl then fills in
// the text because the new entry still holds an empty one.
DialogWindow::Control DialogWindow::MakeControl(const view::ControlView& control)
{
    Control shown;
    if (control.className == "button") {
        // The label is a plain one: its marked letter is underlined by an
        // attribute, not by GTK's mnemonics, which the dialog manager has.
        shown.widget = gtk_button_new();
        // UpdateControl reaches this label through gtk_bin_get_child, so it has to stay the
        // button's direct child.
        gtk_container_add(GTK_CONTAINER(shown.widget), gtk_label_new(""));
        shown.outer = shown.widget;
        // GTK accepts a widget as the window's default only with this flag, and Update may choose
        // any button.
        gtk_widget_set_can_default(shown.widget, TRUE);
        g_signal_connect(shown.widget, "clicked", G_CALLBACK(OnClicked), this);
    } else if (control.className == "edit") {
        shown.widget = gtk_text_view_new();
        GtkTextView* edit = GTK_TEXT_VIEW(shown.widget);
        gtk_text_view_set_wrap_mode(edit, GTK_WRAP_WORD_CHAR);
        // Text comes only through the dialog manager: the view itself takes
        // no typing, paste or drop (which would bypass it).
        gtk_text_view_set_editable(edit, FALSE);
        gtk_text_view_set_cursor_visible(edit, (control.style & ES_READONLY) == 0);
        gtk_text_view_set_left_margin(edit, 2);
        gtk_text_view_set_right_margin(edit, 2);
        g_signal_connect(shown.widget, "button-press-event", G_CALLBACK(OnEditPress), this);
        // The scrolled window takes size, place and sensitivity, while the text view inside it
        // takes text, selection and focus.
        shown.outer = gtk_scrolled_window_new(nullptr, nullptr);
        GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(shown.outer);
        gtk_scrolled_window_set_shadow_type(scrolled, GTK_SHADOW_IN);
        gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_NEVER,
                                       (control.style & WS_VSCROLL) != 0 ? GTK_POLICY_ALWAYS : GTK_POLICY_NEVER);
        // An overlay bar would be drawn on top of the text; this one has its own room beside it.
        gtk_scrolled_window_set_overlay_scrolling(scrolled, FALSE);
        gtk_container_add(GTK_CONTAINER(shown.outer), shown.widget);
    } else {
        // Static text, and a class that the backend does not know, as text.
        shown.widget = gtk_label_new("");
        GtkLabel* label = GTK_LABEL(shown.widget);
        gtk_label_set_use_markup(label, FALSE);
        gtk_label_set_line_wrap(label, TRUE);
        gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
        // The low two bits of a static's style hold its alignment; a value other than centre or
        // right is shown at the left.
        const bool centred = (control.style & 0x3) == SS_CENTER;
        const bool right = (control.style & 0x3) == SS_RIGHT;
        gtk_label_set_justify(label, centred ? GTK_JUSTIFY_CENTER : right ? GTK_JUSTIFY_RIGHT : GTK_JUSTIFY_LEFT);
        // Justification only lines up the lines of a wrapped text with each other; xalign moves
        // the whole block within the label's width, so both are set.
        gtk_label_set_xalign(label, centred ? 0.5F : right ? 1.0F : 0.0F);
        gtk_label_set_yalign(label, 0.0F);
        shown.outer = shown.widget;
    }
    SetControl(shown.widget, control);
    return shown;
}

void DialogWindow::Update(const view::DialogView& dialog, bool active)
{
    // While m_shown is false, caption, sensitivity and modality are set even if they equal the
    // members' starting values.
    if (!m_shown || m_caption != dialog.caption) {
        m_caption = dialog.caption;
        gtk_window_set_title(m_window, ShownText(dialog.caption).c_str());
    }
    if (!m_shown || m_enabled != dialog.enabled) {
        m_enabled = dialog.enabled;
        gtk_widget_set_sensitive(m_fixed, dialog.enabled);
    }
    if (!m_shown || m_active != active) {
        m_active = active;
        // A dialog that is no longer on top gives up its GTK modality, so that it does not hold
        // input back from the one above it.
        gtk_window_set_modal(m_window, active);
    }
    m_shown = true;
    GtkWidget* focus = nullptr;
    GtkWidget* defaultButton = nullptr;
    GtkWidget* lastStatic = nullptr;
    for (const view::ControlView& control : dialog.controls) {
        // try_emplace leaves an existing entry alone, so a control gets its widget once and keeps
        // its last shown state between updates.
        auto [at, made] = m_controls.try_emplace(control.window);
        if (made) {
            at->second = MakeControl(control);
            // An edit box is named by the static text before it in tab
            // order, as a screen reader of Windows names it.
            if (control.edit && lastStatic != nullptr)
                atk_object_add_relationship(gtk_widget_get_accessible(at->second.widget), ATK_RELATION_LABELLED_BY,
                                            gtk_widget_get_accessible(lastStatic));
        }
        Control& shown = at->second;
        // A control of another class clears this, so a static names only the edit box directly
        // after it: in the order static, button, edit, the edit box gets no label.
        lastStatic = control.className == "static" ? shown.widget : nullptr;
        // Size and place come from the first view alone. The enabled state is recorded too, so
        // UpdateControl finds no difference right afterwards.
        if (!shown.placed) {
            const RECT& place = control.pixels;
            gtk_widget_set_size_request(shown.outer, place.right - place.left, place.bottom - place.top);
            gtk_fixed_put(GTK_FIXED(m_fixed), shown.outer, place.left, place.top);
            gtk_widget_set_can_focus(shown.widget, control.className != "static");
            gtk_widget_set_sensitive(shown.outer, control.enabled);
            shown.enabled = control.enabled;
            shown.placed = true;
        }
        UpdateControl(shown, control);
        if (control.focused)
            focus = shown.widget;
        if (control.defaultButton && control.className == "button")
            defaultButton = shown.widget;
    }
    // With no default button in the view the pointer is null, which clears the window's default.
    if (defaultButton != m_default) {
        m_default = defaultButton;
        gtk_window_set_default(m_window, defaultButton);
    }
    // An inactive dialog does not record a focus change, so the difference remains and is made
    // good by the first Update that has it active again.
    if (active && focus != m_focus) {
        m_focus = focus;
        gtk_window_set_focus(m_window, focus);
    }
}

void DialogWindow::UpdateControl(Control& shown, const view::ControlView& control)
{
    if (shown.enabled != control.enabled) {
        shown.enabled = control.enabled;
        gtk_widget_set_sensitive(shown.outer, control.enabled);
    }
    // Edit boxes leave before the text comparison below, because UpdateEdit compares text and
    // selection together and needs the old text.
    if (control.edit) {
        UpdateEdit(shown, control);
        return;
    }
    if (shown.text == control.text)
        return;
    shown.text = control.text;
    if (GTK_IS_BUTTON(shown.widget)) {
        GtkLabel* label = GTK_LABEL(gtk_bin_get_child(GTK_BIN(shown.widget)));
        const MarkedLabel marked = MarkLabel(control.text);
        gtk_label_set_text(label, marked.text.c_str());
        PangoAttrList* attributes = pango_attr_list_new();
        if (marked.markStart >= 0) {
            PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            // Pango counts attribute positions in bytes, as MarkLabel does: "E&xit" gives 1 and 2,
            // which underlines the x.
            underline->start_index = static_cast<guint>(marked.markStart);
            underline->end_index = static_cast<guint>(marked.markEnd);
            pango_attr_list_insert(attributes, underline);
        }
        // An empty list is set as well, so that the underline of an earlier label disappears.
        gtk_label_set_attributes(label, attributes);
        pango_attr_list_unref(attributes);
    } else {
        gtk_label_set_text(GTK_LABEL(shown.widget), ShownText(control.text, LineBreaks::Kept).c_str());
    }
}

void DialogWindow::UpdateEdit(Control& shown, const view::ControlView& control)
{
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(shown.widget));
    const view::EditView& edit = *control.edit;
    const std::pair<std::size_t, std::size_t> selection(edit.selectionStart, edit.selectionEnd);
    // A new entry's selection starts at the largest size_t, which matches no real offset, so a new
    // box gets past this test even with empty text.
    if (shown.text == control.text && shown.selection == selection)
        return;
    if (shown.text != control.text) {
        // The control's own text is kept for comparison, not the form that ShownText makes of it.
        shown.text = control.text;
        const std::string text = ShownText(control.text, LineBreaks::Kept);
        gtk_text_buffer_set_text(buffer, text.c_str(), static_cast<gint>(text.size()));
    }
    shown.selection = selection;
    GtkTextIter anchor;
    GtkTextIter caret;
    // The offsets count bytes of the control's text, the buffer counts characters of the shown
    // one. The iterators are taken after the text is set, since changing the buffer invalidates
    // them.
    gtk_text_buffer_get_iter_at_offset(buffer, &anchor, ShownOffset(control.text, edit.selectionStart));
    gtk_text_buffer_get_iter_at_offset(buffer, &caret, ShownOffset(control.text, edit.selectionEnd));
    // The selection's end becomes the insert mark, so the scrolling below follows the caret and
    // not the anchor.
    gtk_text_buffer_select_range(buffer, &caret, &anchor);
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(shown.widget), gtk_text_buffer_get_insert(buffer));
}

gboolean DialogWindow::OnKey(GtkWidget* /*widget*/, GdkEventKey* event, gpointer self)
{
    auto* window = static_cast<DialogWindow*>(self);
    bool active = false;
    std::optional<view::DialogView> dialog = DialogOf(window->m_dialog, &active);
    // The order matters: DeliverKey needs a view, and a key for an ended or covered dialog must
    // not reach the one on top.
    if (!dialog || !active || !DeliverKey(*event, *dialog))
        gdk_display_beep(gtk_widget_get_display(GTK_WIDGET(window->m_window)));
    // Every key belongs to the dialog manager; GTK's own key handling
    // (focus moves, button presses, editing) would bypass it.
    return TRUE;
}

// Returning TRUE stops GTK from destroying the window; the dialog receives WM_CLOSE and decides
// for itself.
gboolean DialogWindow::OnDelete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self)
{
    auto* window = static_cast<DialogWindow*>(self);
    PostMessage(window->m_dialog, WM_CLOSE, 0, 0);
    return TRUE;
}

void DialogWindow::OnClicked(GtkButton* button, gpointer self)
{
    auto* window = static_cast<DialogWindow*>(self);
    bool active = false;
    std::optional<view::DialogView> dialog = DialogOf(window->m_dialog, &active);
    HWND control = HandleOf(button);
    if (!dialog || !active || !IsWindowEnabled(control))
        return;
    // The focus moves before the command is posted, so the dialog handles the click with this
    // button focused. The message has the 16-bit layout: the id in wParam, the control's handle in
    // the low word of lParam and the notification in the high word.
    SetFocus(control);
    PostMessage(window->m_dialog, WM_COMMAND, static_cast<WPARAM>(IdOf(button)), MAKELONG(control, BN_CLICKED));
}

// Returning TRUE keeps the text view from moving its caret or selecting by itself, which would
// part it from the offsets that the window manager holds.
gboolean DialogWindow::OnEditPress(GtkWidget* widget, GdkEventButton* /*event*/, gpointer self)
{
    auto* window = static_cast<DialogWindow*>(self);
    bool active = false;
    if (DialogOf(window->m_dialog, &active) && active && IsWindowEnabled(HandleOf(widget)))
        SetFocus(HandleOf(widget));
    return TRUE;
}

}  // namespace win16::detail::gui
