// The cursor state, for test::Reset.
#pragma once

namespace win16::detail {

// The arrow is current again; the history is left to the UI records.
void ResetCursor();

}  // namespace win16::detail
