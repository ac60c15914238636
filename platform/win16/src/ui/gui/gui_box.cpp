#include "ui/gui/gui_box.h"

#include "ui/gui/gui_text.h"
#include "ui/plugin/shown_text.h"

#include <optional>
#include <string>

namespace win16::detail::gui {

namespace {

constexpr UINT kButtonsMask = 0x000F;
constexpr UINT kIconMask = 0x00F0;

// The icon of the style, by the freedesktop names and its name for a screen
// reader; none for a box without an icon.
struct Icon {
    const char* iconName;
    const char* spokenName;
};

std::optional<Icon> IconOf(UINT style)
{
    switch (style & kIconMask) {
    case MB_ICONSTOP:
        return Icon{"dialog-error", "Stop"};
    case MB_ICONQUESTION:
        return Icon{"dialog-question", "Question"};
    case MB_ICONEXCLAMATION:
        return Icon{"dialog-warning", "Exclamation"};
    case MB_ICONASTERISK:
        return Icon{"dialog-information", "Information"};
    default:
        return std::nullopt;
    }
}

GtkMessageType TypeOf(UINT style)
{
    switch (style & kIconMask) {
    case MB_ICONSTOP:
        return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION:
        return GTK_MESSAGE_QUESTION;
    case MB_ICONEXCLAMATION:
        return GTK_MESSAGE_WARNING;
    case MB_ICONASTERISK:
        return GTK_MESSAGE_INFO;
    default:
        return GTK_MESSAGE_OTHER;
    }
}

}  // namespace

MessageBoxWindow::MessageBoxWindow(GtkWindow* owner, const char* text, const char* caption, UINT style) : m_style(style)
{
    // The text goes in through "%s": a '<' or '&' of a mail is text.
    m_dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, TypeOf(style), GTK_BUTTONS_NONE, "%s",
                                      ShownText(text, LineBreaks::Kept).c_str());
    GtkWindow* window = GTK_WINDOW(m_dialog);
    if (std::optional<Icon> icon = IconOf(style)) {
        // GTK 3 shows a message box's icon only when it is given one.
        GtkWidget* image = gtk_image_new_from_icon_name(icon->iconName, GTK_ICON_SIZE_DIALOG);
        atk_object_set_name(gtk_widget_get_accessible(image), icon->spokenName);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(m_dialog), image);
        G_GNUC_END_IGNORE_DEPRECATIONS
        gtk_widget_show(image);
    }
    gtk_style_context_add_class(gtk_widget_get_style_context(m_dialog), kDialogStyleClass);
    gtk_window_set_title(window, ShownText(caption).c_str());
    // A screen reader names the box by its caption, as the title bar does.
    atk_object_set_name(gtk_widget_get_accessible(m_dialog), ShownText(caption).c_str());
    gtk_window_set_deletable(window, FALSE);
    gtk_window_set_position(window, owner != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    GtkDialog* dialog = GTK_DIALOG(m_dialog);
    switch (style & kButtonsMask) {
    case MB_OKCANCEL:
        gtk_dialog_add_button(dialog, "OK", IDOK);
        gtk_dialog_add_button(dialog, "Cancel", IDCANCEL);
        break;
    case MB_YESNO:
        gtk_dialog_add_button(dialog, "_Yes", IDYES);
        gtk_dialog_add_button(dialog, "_No", IDNO);
        break;
    default:
        gtk_dialog_add_button(dialog, "OK", IDOK);
        break;
    }
    // The first button is the default one, as MB_DEFBUTTON1 has it.
    gtk_dialog_set_default_response(dialog, (style & kButtonsMask) == MB_YESNO ? IDYES : IDOK);
    g_signal_connect(m_dialog, "response", G_CALLBACK(OnResponse), this);
    gtk_widget_show_all(m_dialog);
    gtk_window_present(window);
}

MessageBoxWindow::~MessageBoxWindow()
{
    if (!DisplayLost())
        gtk_widget_destroy(m_dialog);
}

int MessageBoxWindow::Dismissal() const
{
    switch (m_style & kButtonsMask) {
    case MB_OKCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

void MessageBoxWindow::OnResponse(GtkDialog* /*dialog*/, gint response, gpointer self)
{
    auto* box = static_cast<MessageBoxWindow*>(self);
    if (response > 0) {
        box->m_answer = response;
        return;
    }
    // Escape: Cancel where the box has it, OK for a box with OK alone; a
    // Yes/No box waits for one of its two.
    const UINT buttons = box->m_style & kButtonsMask;
    if (buttons == MB_OKCANCEL)
        box->m_answer = IDCANCEL;
    else if (buttons != MB_YESNO)
        box->m_answer = IDOK;
}

}  // namespace win16::detail::gui
