// The DialogDriver: what a user can see of a running dialog, and what a user
// can do to it. Every action takes the dialog manager's own key and click
// paths (dialog_keys.cpp), so a driven dialog behaves as a used one. It is
// USER's own, for the tests' and hosts' dialog handlers; the backends see
// the windows through the view (ui/view.h) instead.
#include "user/dialog_keys.h"
#include "user/dialog.h"
#include "user/edit.h"
#include "win16/ui.h"

namespace win16 {

using namespace detail;

namespace {

const Window* Control(HWND dialog, int id)
{
    return FindWindowRecord(GetDlgItem(dialog, id));
}

}  // namespace

std::string DialogDriver::Caption() const
{
    const Window* record = FindWindowRecord(m_dialog);
    return record != nullptr ? record->text : std::string();
}

HWND DialogDriver::Item(int id) const
{
    return GetDlgItem(m_dialog, id);
}

std::string DialogDriver::Text(int id) const
{
    const Window* control = Control(m_dialog, id);
    return control != nullptr ? control->text : std::string();
}

bool DialogDriver::Enabled(int id) const
{
    return IsWindowEnabled(Item(id)) != FALSE;
}

HWND DialogDriver::Focus() const
{
    return GetFocus();
}

std::pair<int, int> DialogDriver::Selection(int id) const
{
    const Window* control = Control(m_dialog, id);
    if (control == nullptr || control->kind != WindowKind::Edit)
        return {0, 0};
    auto [low, high] = std::minmax(control->edit.anchor, control->edit.caret);
    return {static_cast<int>(low), static_cast<int>(high)};
}

int DialogDriver::LineCount(int id) const
{
    return static_cast<int>(SendDlgItemMessage(m_dialog, id, EM_GETLINECOUNT, 0, 0));
}

int DialogDriver::FirstVisibleLine(int id) const
{
    const Window* control = Control(m_dialog, id);
    return control != nullptr && control->kind == WindowKind::Edit ? control->edit.firstVisibleLine : 0;
}

RECT DialogDriver::WindowRect(int id) const
{
    RECT rect{};
    GetWindowRect(id == 0 ? m_dialog : Item(id), &rect);
    return rect;
}

bool DialogDriver::Running() const
{
    return DialogRunning(m_dialog);
}

void DialogDriver::Type(int id, const std::string& text) const
{
    // A user cannot put the focus into a disabled control.
    HWND control = Item(id);
    if (!IsWindowEnabled(control))
        return;
    SetFocus(control);
    for (char character : text) {
        switch (character) {
        case '\n':
            PressDialogKey(m_dialog, VK_RETURN, false);
            break;
        case '\b':
            PressDialogKey(m_dialog, VK_BACK, false);
            break;
        case '\t':
            PressDialogKey(m_dialog, VK_TAB, false);
            break;
        default:
            TypeDialogCharacter(m_dialog, character);
            break;
        }
    }
}

void DialogDriver::Clear(int id) const
{
    // A user cannot put the focus into a disabled control.
    HWND control = Item(id);
    if (!IsWindowEnabled(control))
        return;
    SetFocus(control);
    SendMessage(control, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    PressDialogKey(m_dialog, VK_DELETE, false);
}

void DialogDriver::Click(int id) const
{
    ClickControl(Item(id));
}

void DialogDriver::Key(UINT virtualKey) const
{
    PressDialogKey(m_dialog, virtualKey, false);
}

void DialogDriver::ShiftKey(UINT virtualKey) const
{
    PressDialogKey(m_dialog, virtualKey, true);
}

}  // namespace win16
