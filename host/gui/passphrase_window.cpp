// The pass phrase window: "Pass phrase" as its caption, the key it is for
// when kwhost knows it, a hidden entry over the secure buffer, OK (the
// default, Enter) and Cancel (Escape, or the window closed).
#include "passphrase_window.h"
#include "secure_buffer.h"

#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <string.h>

namespace {

// A user ID as plain text: valid UTF-8 as it is, anything else (and every
// control character) as U+FFFD, so that nothing in it can act on the label.
std::string PlainText(const char* text)
{
    gchar* valid = g_utf8_make_valid(text, -1);
    std::string plain;
    for (const gchar* at = valid; *at != '\0'; at = g_utf8_next_char(at)) {
        const gunichar character = g_utf8_get_char(at);
        if (g_unichar_iscntrl(character) || g_unichar_type(character) == G_UNICODE_FORMAT)
            plain += "\xEF\xBF\xBD";
        else
            plain.append(at, static_cast<std::size_t>(g_utf8_next_char(at) - at));
    }
    g_free(valid);
    return plain;
}

// The entry never gives its text away: GTK already refuses to copy or cut a
// hidden entry, and a selection in it (the primary selection) is taken back
// at once.
void DropSelection(GObject* entry, GParamSpec* /*property*/, gpointer /*data*/)
{
    gint start = 0;
    gint end = 0;
    if (gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end))
        gtk_editable_select_region(GTK_EDITABLE(entry), end, end);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) kwhost::PassphraseAnswer
KwhostAskPassphrase(const char* userId, char* text, std::size_t capacity)
{
    if (capacity == 0 || !gtk_init_check(nullptr, nullptr))
        return kwhost::PassphraseAnswer::Failed;
    GtkEntryBuffer* buffer = kwhost_secure_buffer_new(capacity - 1);
    if (buffer == nullptr)
        return kwhost::PassphraseAnswer::Failed;

    GtkWidget* window = gtk_dialog_new_with_buttons("Pass phrase", nullptr, GTK_DIALOG_MODAL, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(window));
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_set_spacing(GTK_BOX(content), 8);

    const std::string prompt = userId != nullptr && *userId != '\0'
                                   ? "Pass phrase for the key of " + PlainText(userId) + ":"
                                   : std::string("Pass phrase:");
    GtkWidget* label = gtk_label_new(prompt.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
    gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);

    GtkWidget* entry = gtk_entry_new_with_buffer(buffer);
    g_object_unref(buffer);
    gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 40);
    g_signal_connect(entry, "notify::selection-bound", G_CALLBACK(DropSelection), nullptr);
    atk_object_set_name(gtk_widget_get_accessible(entry), "Pass phrase");
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
    gtk_box_pack_start(GTK_BOX(content), entry, FALSE, FALSE, 0);

    gtk_widget_show_all(window);
    gtk_widget_grab_focus(entry);
    gtk_window_present(GTK_WINDOW(window));
    const gint response = gtk_dialog_run(GTK_DIALOG(window));

    kwhost::PassphraseAnswer answer = kwhost::PassphraseAnswer::Cancelled;
    if (response == GTK_RESPONSE_OK) {
        gsize bytes = 0;
        const gchar* typed = gtk_entry_buffer_get_text(buffer);
        bytes = gtk_entry_buffer_get_bytes(buffer);
        std::memcpy(text, typed, bytes);
        text[bytes] = '\0';
        answer = kwhost::PassphraseAnswer::Given;
    }
    // Deleting wipes; the buffer's memory is wiped again when it goes with
    // the window.
    gtk_entry_buffer_delete_text(buffer, 0, -1);
    gtk_widget_destroy(window);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    return answer;
}
