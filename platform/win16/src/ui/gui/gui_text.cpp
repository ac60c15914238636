/*
 * Builds a button's label with the range to underline, and converts byte offsets of a control's
 * text into the character offsets of GTK's text buffer.
 */
#include "ui/gui/gui_text.h"

#include "ui/plugin/shown_text.h"

#include <glib.h>

namespace win16::detail::gui {

MarkedLabel MarkLabel(std::string_view text)
{
    MarkedLabel label;
    for (std::size_t i = 0; i < text.size();) {
        bool marked = false;
        // An '&' at the very end has nothing to mark and is shown as itself.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            // Only the first mark counts; later ones are dropped.
            marked = text[i] != '&' && label.markStart < 0;
        }
        ShownCharacter character = NextShownCharacter(text.substr(i));
        if (marked) {
            label.markStart = static_cast<int>(label.text.size());
            label.markEnd = label.markStart + static_cast<int>(character.shown.size());
        }
        label.text += character.shown;
        i += character.length;
    }
    return label;
}

int ShownOffset(std::string_view text, std::size_t byte)
{
    const std::string shown = ShownText(text.substr(0, std::min(byte, text.size())), LineBreaks::Kept);
    return static_cast<int>(g_utf8_strlen(shown.data(), static_cast<gssize>(shown.size())));
}

}  // namespace win16::detail::gui
