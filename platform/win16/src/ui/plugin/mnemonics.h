// The '&' marks of control texts: the label without them, the letter that
// one marks, and the click that the marked letter gives (Alt and the letter,
// or the letter alone while no edit box takes it).
#pragma once

#include "ui/view.h"

#include <string>

namespace win16::detail {

// A button's label without its '&' marks, and the letter that '&' marks
// (0 when none): "&Add Key to Ring" is "Add Key to Ring" with 'A'; "&&" is
// one '&'.
std::string ButtonLabel(const std::string& text, char* mnemonic = nullptr);

// The enabled button whose marked letter this is, clicked as the mouse
// would: focused, then BN_CLICKED to the dialog through the queue. False
// when no button has it.
bool ClickMnemonic(const view::DialogView& dialog, int letter);

}  // namespace win16::detail
