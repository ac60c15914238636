// Mapping curses keys onto the dialog manager's keys.
#include "ui/tty/tty_keys.h"

#include "ui/plugin/mnemonics.h"
#include "ui/tty/tty_draw.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include <cctype>
#include <optional>

namespace win16::detail::tty {

namespace {

// Sorts one curses key into a posted virtual key, a click on a button's mnemonic or a posted
// character. DeliverKey deals with Escape first, since that may take a second key from the screen,
// then asks KeyOf, and only then treats the key as text. Nothing is kept between calls: the focus
// is looked up afresh in the dialog view passed in.
constexpr int kEscape = 27;
constexpr int kDelete = 127;
constexpr int kBackspace = 8;

struct VirtualKey {
    UINT key;
    bool shift;
};

std::optional<VirtualKey> KeyOf(int key)
{
    switch (key) {
    case '\t':
        return VirtualKey{VK_TAB, false};
    case KEY_BTAB:
        return VirtualKey{VK_TAB, true};
    case '\r':
    case '\n':
    case KEY_ENTER:
        return VirtualKey{VK_RETURN, false};
    case KEY_BACKSPACE:
    case kDelete:
    case kBackspace:
        return VirtualKey{VK_BACK, false};
    case KEY_DC:
        return VirtualKey{VK_DELETE, false};
    case KEY_LEFT:
        return VirtualKey{VK_LEFT, false};
    case KEY_RIGHT:
        return VirtualKey{VK_RIGHT, false};
    case KEY_UP:
        return VirtualKey{VK_UP, false};
    case KEY_DOWN:
        return VirtualKey{VK_DOWN, false};
    case KEY_SLEFT:
        return VirtualKey{VK_LEFT, true};
    case KEY_SRIGHT:
        return VirtualKey{VK_RIGHT, true};
    case KEY_SR:
        return VirtualKey{VK_UP, true};
    case KEY_SF:
        return VirtualKey{VK_DOWN, true};
    case KEY_HOME:
        return VirtualKey{VK_HOME, false};
    case KEY_END:
        return VirtualKey{VK_END, false};
    case KEY_SHOME:
        return VirtualKey{VK_HOME, true};
    case KEY_SEND:
        return VirtualKey{VK_END, true};
    case KEY_PPAGE:
        return VirtualKey{VK_PRIOR, false};
    case KEY_NPAGE:
        return VirtualKey{VK_NEXT, false};
    default:
        return std::nullopt;
    }
}

const view::ControlView* FocusedControl(const view::DialogView& dialog)
{
    for (const view::ControlView& control : dialog.controls)
        if (control.focused)
            return &control;
    return nullptr;
}

}  // namespace

bool DeliverKey(Screen& screen, int key, const view::DialogView& active)
{
    if (key == kEscape) {
        int next = screen.ReadKey(false);
        // Escape then 'o' counts as Alt+O: the letter is used up even when no button has it, and
        // no VK_ESCAPE is posted.
        if (next != kNoKey && next >= 0x20 && next < 0x7F)
            return ClickMnemonic(active, next);
        view::PostKey(VK_ESCAPE, false);
        // The second key was already taken from curses, so it is delivered here or lost: Escape
        // then Tab posts VK_ESCAPE, then VK_TAB.
        if (next != kNoKey)
            DeliverKey(screen, next, active);
        return true;
    }
    // Must precede the range check: Tab (9) and Enter (13) lie below 0x20, and 127 would pass as a
    // character.
    if (std::optional<VirtualKey> virtualKey = KeyOf(key)) {
        view::PostKey(virtualKey->key, virtualKey->shift);
        return true;
    }
    // Above 0xFF are curses key codes that KeyOf did not map. The bound also keeps the argument of
    // isalnum valid.
    if (key < 0x20 || key > 0xFF)
        return false;
    // A letter with the focus on a button (or nowhere): its mnemonic, as in
    // a dialog of the system.
    const view::ControlView* focus = FocusedControl(active);
    // A read-only edit box takes no text, so letters still act as mnemonics there.
    bool typing = focus != nullptr && focus->edit && !focus->edit->readOnly;
    if (!typing && std::isalnum(key) && ClickMnemonic(active, key))
        return true;
    view::PostCharacter(static_cast<char>(key));
    return true;
}

}  // namespace win16::detail::tty
