/*
 * Turns a GDK key event into input for the active dialog. DeliverKey tries Alt combinations first,
 * then the named keys of VirtualKeyOf, then plain characters, which may click a button's mnemonic
 * unless Typing finds an editable box focused. A false result tells the caller that the key went
 * nowhere.
 */
#include "ui/gui/gui_keys.h"

#include "ui/plugin/mnemonics.h"

#include <cctype>
#include <optional>

namespace win16::detail::gui {

namespace {

std::optional<UINT> VirtualKeyOf(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
        return VK_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return VK_RETURN;
    case GDK_KEY_Escape:
        return VK_ESCAPE;
    case GDK_KEY_BackSpace:
        return VK_BACK;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        return VK_DELETE;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return VK_LEFT;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        return VK_RIGHT;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        return VK_UP;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        return VK_DOWN;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        return VK_HOME;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        return VK_END;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        return VK_PRIOR;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        return VK_NEXT;
    default:
        return std::nullopt;
    }
}

// A read-only edit box does not count, so letters pressed there can still click a button.
bool Typing(const view::DialogView& dialog)
{
    for (const view::ControlView& control : dialog.controls)
        if (control.focused)
            return control.edit && !control.edit->readOnly;
    return false;
}

}  // namespace

bool DeliverKey(const GdkEventKey& event, const view::DialogView& active)
{
    // A modifier pressed alone counts as taken, or OnKey would beep at it.
    if (event.is_modifier)
        return true;
    const bool shift = (event.state & GDK_SHIFT_MASK) != 0 || event.keyval == GDK_KEY_ISO_Left_Tab;
    const gunichar character = gdk_keyval_to_unicode(event.keyval);
    // This branch returns in either case, so Alt with a named key is refused and not posted. The
    // range test comes first because isalnum is defined only for small values.
    if ((event.state & GDK_MOD1_MASK) != 0)
        return character < 0x80 && std::isalnum(static_cast<int>(character)) &&
               ClickMnemonic(active, static_cast<int>(character));
    // Return, Tab and Escape also convert to control characters, which the test below refuses, so
    // they are caught here.
    if (std::optional<UINT> key = VirtualKeyOf(event.keyval)) {
        view::PostKey(*key, shift);
        return true;
    }
    if ((event.state & GDK_CONTROL_MASK) != 0 || character < 0x20 || character == 0x7F)
        return false;
    // A letter with the focus on a button: its mnemonic, as in a dialog of
    // the system.
    if (character < 0x80 && std::isalnum(static_cast<int>(character)) && !Typing(active) &&
        ClickMnemonic(active, static_cast<int>(character)))
        return true;
    // Text is UTF-8 here: a character beyond ASCII is typed as its bytes.
    char bytes[6];
    // For example, U+00E9 is posted as the two bytes C3 and A9.
    const int length = g_unichar_to_utf8(character, bytes);
    for (int i = 0; i < length; ++i)
        view::PostCharacter(bytes[i]);
    return true;
}

}  // namespace win16::detail::gui
