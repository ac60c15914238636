// The button and static controls. A push button tells its parent of a click
// with WM_COMMAND, BN_CLICKED, and only while it is enabled; Space clicks the
// focused button. A static control shows its text (SS_LEFT, SS_CENTER,
// SS_RIGHT are kept in its style for a backend to draw). Texts and fonts are
// DefWindowProc's.
#include "user/controls.h"

namespace win16::detail {

namespace {

constexpr DWORD kButtonTypeMask = 0x0F;

}  // namespace

bool IsDefaultPushButton(const Window& window)
{
    return window.kind == WindowKind::Button && (window.style & kButtonTypeMask) == BS_DEFPUSHBUTTON;
}

void ClickButton(HWND button)
{
    const Window* record = FindWindowRecord(button);
    if (record == nullptr || record->kind != WindowKind::Button || !record->enabled)
        return;
    NotifyParent(button, BN_CLICKED);
}

LRESULT ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR && wParam == ' ') {
        ClickButton(window);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace win16::detail
