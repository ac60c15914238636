// The cursor state, for the reset of the window manager.
#pragma once

namespace win16::detail {

// The arrow is current again; the history is left to the UI records.
void ResetCursor();

}  // namespace win16::detail
