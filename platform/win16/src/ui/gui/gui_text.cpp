#include "ui/gui/gui_text.h"

#include "ui/plugin/shown_text.h"

#include <glib.h>

namespace win16::detail::gui {

std::string MnemonicLabel(std::string_view text)
{
    std::string label;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&')
                label += '_';
        }
        if (text[i] == '_') {
            label += "__";
            ++i;
            continue;
        }
        ShownCharacter character = NextShownCharacter(text.substr(i));
        label += character.shown;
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
