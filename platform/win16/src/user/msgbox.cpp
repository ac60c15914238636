// MessageBox and MessageBeep: recorded for every backend (ShownBoxes,
// Beeps), then shown, answered or sounded by the backend.
#include "ui/backend.h"
#include "ui/ui_state.h"

using namespace win16::detail;

// MessageBox: the backend's answer (IDOK, IDCANCEL, ...). A null caption is
// "Error", as in Windows; a null text is empty.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "Error";
    RecordBox({owner, shownText, shownCaption, style});
    return Backend().ShowMessageBox(owner, shownText, shownCaption, style);
}

void MessageBeep(UINT type)
{
    RecordBeep(type);
    Backend().Beep(type);
}
