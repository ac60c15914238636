// The dialog manager: dialogs built from the templates in a module's
// resources, the nested modal loop of DialogBox that runs until EndDialog,
// and the dialog item calls. The keys of a dialog are dialog_keys.cpp's.
//
// A dialog's window stands where its template puts it, on the screen
// (template coordinates are not taken relative to the owner); the library
// centres its dialogs anyway. Its rectangle is the template's, frame and
// caption included.
#include "ui/backend.h"
#include "user/dialog_keys.h"
#include "user/dialog.h"
#include "kernel/kernel.h"
#include "user/queue.h"
#include "ui/ui_state.h"
#include "user/windows_state.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

namespace win16::detail {

namespace {

// The font that a template with DS_SETFONT gives its dialog and controls.
// There is one model of text for every font here (edit_layout.h), so one
// handle stands for them all; 0 is the system font.
constexpr HFONT kDialogFont = 0x0F00;

std::vector<HWND>& ModalStack()
{
    static std::vector<HWND> stack;
    return stack;
}

// A template is named by its number, as MAKEINTRESOURCE(id) or as "#id".
std::optional<WORD> TemplateNumber(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return LOWORD(reinterpret_cast<std::uintptr_t>(name));
    if (name[0] != '#')
        return std::nullopt;
    WORD number = 0;
    const char* end = name + std::strlen(name);
    auto [stop, error] = std::from_chars(name + 1, end, number);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

// The dialog window and its controls in template order (the tab order);
// 0 when a control's class is unknown.
HWND CreateFromTemplate(const DLGTEMPLATE16& dialogTemplate, WORD number, HINSTANCE instance, HWND owner, DLGPROC proc)
{
    WindowRequest request;
    request.className = kDialogClass;
    request.text = dialogTemplate.caption;
    request.style = dialogTemplate.style & ~WS_CHILD;
    request.x = DluToPixelsX(dialogTemplate.x);
    request.y = DluToPixelsY(dialogTemplate.y);
    request.cx = DluToPixelsX(dialogTemplate.cx);
    request.cy = DluToPixelsY(dialogTemplate.cy);
    request.parent = owner;
    request.instance = instance;
    request.task = GetCurrentTask();
    request.dialogProc = proc;
    request.templateId = number;
    HWND dialog = NewWindow(request);
    if (dialog == 0)
        return 0;

    bool setFont = (dialogTemplate.style & DS_SETFONT) != 0;
    if (setFont) {
        Window* record = FindWindowRecord(dialog);
        record->dialog.faceName = dialogTemplate.faceName != nullptr ? dialogTemplate.faceName : "";
        record->dialog.pointSize = dialogTemplate.pointSize;
        record->font = kDialogFont;
    }
    for (WORD i = 0; i < dialogTemplate.itemCount; ++i) {
        const DLGITEMTEMPLATE16& item = dialogTemplate.items[i];
        WindowRequest control;
        control.className = item.className;
        control.text = item.text;
        control.style = item.style | WS_CHILD;
        control.x = DluToPixelsX(item.x);
        control.y = DluToPixelsY(item.y);
        control.cx = DluToPixelsX(item.cx);
        control.cy = DluToPixelsY(item.cy);
        control.parent = dialog;
        control.id = item.id;
        control.instance = instance;
        control.task = request.task;
        HWND window = NewWindow(control);
        if (window == 0) {
            DestroyWindow(dialog);
            return 0;
        }
        if (setFont)
            SendMessage(window, WM_SETFONT, kDialogFont, 0);
    }
    return dialog;
}

void RunQueuedHandler(HWND dialog, DialogRecordRef record)
{
    std::optional<DialogHandler> handler = TakeDialogHandler();
    if (!handler)
        return;
    MarkDialogHandled(record);
    DialogDriver driver(dialog);
    (*handler)(driver);
}

// Runs until the dialog ends. The backend sees the dialog once its initial
// messages are handled (DialogShown, then the next queued handler), and
// again whenever it still runs with nothing left to do (DialogIdle); then
// the loop sleeps until a source has something.
void RunModalLoop(HWND dialog, DialogRecordRef record)
{
    bool shown = false;
    while (DialogRunning(dialog)) {
        MSG msg;
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // As in Windows: the quit ends the modal loop and stays for
                // the loop outside it.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            if (!HandleDialogMessage(dialog, msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            continue;
        }
        if (!shown) {
            shown = true;
            Backend().DialogShown(dialog);
            RunQueuedHandler(dialog, record);
            continue;
        }
        Backend().DialogIdle(dialog);
        if (DialogRunning(dialog) && !QueueHasMessages())
            ServiceSources(Wait::UntilSomethingHappens);
    }
}

}  // namespace

bool DialogRunning(HWND dialog)
{
    const Window* record = FindWindowRecord(dialog);
    return record != nullptr && record->kind == WindowKind::Dialog && !record->dialog.ended;
}

const std::vector<HWND>& ModalDialogs()
{
    return ModalStack();
}

// The dialog class: the dialog procedure first; what it leaves (returns
// FALSE for) gets the default handling, in which WM_CLOSE is IDCANCEL.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Window* record = FindWindowRecord(window);
    DLGPROC proc = record != nullptr ? record->dialog.proc : nullptr;
    if (proc != nullptr) {
        BOOL handled = proc(window, message, wParam, lParam);
        if (message == WM_INITDIALOG || handled)
            return handled;
    } else if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_CLOSE) {
        SendMessage(window, WM_COMMAND, IDCANCEL, MAKELONG(GetDlgItem(window, IDCANCEL), BN_CLICKED));
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace win16::detail

using namespace win16::detail;

namespace {

// DialogBox and DialogBoxIndirect: `number` is the template's resource
// number, 0 for a template in memory.
int RunDialog(HINSTANCE instance, const DLGTEMPLATE16& dialogTemplate, WORD number, HWND owner, DLGPROC dialogProc)
{
    if (!IsWindow(owner))
        owner = 0;
    HWND previousFocus = GetFocus();
    HWND dialog = CreateFromTemplate(dialogTemplate, number, instance, owner, dialogProc);
    if (dialog == 0)
        return -1;
    DialogRecordRef record =
        RecordDialog({number, owner, dialogTemplate.caption != nullptr ? dialogTemplate.caption : "", false});
    ModalStack().push_back(dialog);

    HWND firstStop = FirstTabStop(dialog);
    if (SendMessage(dialog, WM_INITDIALOG, firstStop, 0) != FALSE && IsWindow(firstStop))
        SetDialogFocus(firstStop);
    // EnableWindow answers whether the owner was disabled already; only what
    // this dialog disabled is enabled again.
    bool disabledOwner = owner != 0 && !EnableWindow(owner, FALSE);

    RunModalLoop(dialog, record);

    const Window* ended = FindWindowRecord(dialog);
    int result = ended != nullptr && ended->dialog.ended ? ended->dialog.result : 0;
    std::erase(ModalStack(), dialog);
    if (disabledOwner)
        EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    SetFocus(IsWindow(previousFocus) ? previousFocus : 0);
    return result;
}

}  // namespace

// DialogBox: the template from the module's resources, its dialog and
// controls, WM_INITDIALOG (wParam the first tab stop; when the procedure
// returns TRUE that control gets the focus), the owner disabled for as long
// as the modal loop runs, and the focus given back afterwards. The result is
// EndDialog's, 0 when a WM_QUIT ended the loop, -1 when there is no such
// template or a control's class is unknown. Templates are found by number,
// given as MAKEINTRESOURCE(number) or as the name "#number".
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc)
{
    if (templateName == nullptr)
        return -1;
    std::optional<WORD> number = TemplateNumber(templateName);
    const DLGTEMPLATE16* dialogTemplate = number ? FindDialogTemplate(instance, *number) : nullptr;
    if (dialogTemplate == nullptr)
        return -1;
    return RunDialog(instance, *dialogTemplate, *number, owner, dialogProc);
}

// DialogBoxIndirect: as DialogBox, over the template given; its record in
// ShownDialogs has the template number 0.
int DialogBoxIndirect(HINSTANCE instance, const DLGTEMPLATE16* dialogTemplate, HWND owner, DLGPROC dialogProc)
{
    if (dialogTemplate == nullptr)
        return -1;
    return RunDialog(instance, *dialogTemplate, 0, owner, dialogProc);
}

// EndDialog: the modal loop ends with `result` once the current message is
// handled.
void EndDialog(HWND dialog, int result)
{
    Window* record = FindWindowRecord(dialog);
    if (record == nullptr || record->kind != WindowKind::Dialog)
        return;
    record->dialog.ended = true;
    record->dialog.result = result;
    NotifyChanged();
}

// GetDlgItem: the dialog's control with this id, or 0.
HWND GetDlgItem(HWND dialog, int id)
{
    const Window* record = FindWindowRecord(dialog);
    if (record == nullptr)
        return 0;
    for (HWND child : record->children) {
        const Window* control = FindWindowRecord(child);
        if (control != nullptr && control->id == static_cast<WORD>(id))
            return child;
    }
    return 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = '\0';
    return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}
