// What the dialog manager needs to know of the button and static controls.
#pragma once

#include "user/windows_state.h"

namespace win16::detail {

bool IsDefaultPushButton(const Window& window);
// A click of the button: BN_CLICKED to its parent, when it is enabled.
void ClickButton(HWND button);

}  // namespace win16::detail
