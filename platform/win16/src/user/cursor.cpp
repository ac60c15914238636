// The cursor: the arrow and the hourglass, the only two that the system
// shows. A backend hears of every change, and the hourglass tells it that a
// job runs.
#include "ui/backend.h"
#include "user/cursor.h"
#include "ui/ui_state.h"

namespace win16::detail {

namespace {

// The handles are the cursors' resource numbers.
constexpr HCURSOR kArrowCursor = 32512;
constexpr HCURSOR kWaitCursor = 32514;

HCURSOR& CurrentCursor()
{
    static HCURSOR cursor = kArrowCursor;
    return cursor;
}

}  // namespace

void ResetCursor()
{
    CurrentCursor() = kArrowCursor;
}

}  // namespace win16::detail

using namespace win16::detail;

// LoadCursor: the system's IDC_ARROW and IDC_WAIT (no instance); 0 for any
// other cursor, as no module here has cursor resources.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    if (instance != 0 || !IS_INTRESOURCE(name))
        return 0;
    if (name == IDC_ARROW)
        return kArrowCursor;
    if (name == IDC_WAIT)
        return kWaitCursor;
    return 0;
}

// SetCursor: makes the cursor current and returns the one before. Every
// call is recorded, even one that sets the current cursor again.
HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = CurrentCursor();
    CurrentCursor() = cursor;
    RecordCursor(cursor);
    Backend().CursorChanged(cursor);
    Backend().Busy(cursor == kWaitCursor);
    return previous;
}

HCURSOR GetCursor()
{
    return CurrentCursor();
}
