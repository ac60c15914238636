// What the dialog manager tells the rest of the layer about running dialogs.
#pragma once

#include "win16/windows.h"

#include <vector>

namespace win16::detail {

// The dialog exists and EndDialog has not been called for it.
bool DialogRunning(HWND dialog);
// The dialogs in their modal loops, the first one opened first; the last one
// is the active dialog, which the user's keys reach.
const std::vector<HWND>& ModalDialogs();

}  // namespace win16::detail
