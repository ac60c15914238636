// The user's keys in the tty backend, turned into what the dialog manager
// takes: posted keys and characters for the focused control or the active
// dialog, and mnemonic letters (Alt+letter, or the letter alone while the
// focus is not in an edit box) as clicks of their button.
#pragma once

#include "ui/tty/tty_screen.h"
#include "ui/view.h"

namespace win16::detail::tty {

// Delivers one key read from the screen (after Escape, the key that follows
// at once, if any, makes it an Alt key). Returns false for a key that means
// nothing here.
bool DeliverKey(Screen& screen, int key, const view::DialogView& active);

}  // namespace win16::detail::tty
