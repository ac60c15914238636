// Dialog templates of the window manager's tests, in dialog units. They are
// made like the library's two dialogs: a report with a default button over a
// read-only box, and a key dialog with a want-return box and no default
// button.
#pragma once

#include "win16/windows.h"

namespace win16_window_test {

inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
inline constexpr DWORD kModal = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;

// The report: OK is the default button.
inline constexpr WORD kReportMessage = 1004;
inline constexpr WORD kReportText = 1000;
inline constexpr DLGITEMTEMPLATE16 kReportItems[] = {
    {IDOK, "button", "OK", 224, 8, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kChild},
    {kReportMessage, "static", "Static", 48, 12, 172, 12, SS_CENTER | WS_GROUP | kChild},
    {kReportText, "edit", "", 8, 32, 256, 72,
     ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | kChild},
};
inline constexpr DLGTEMPLATE16 kReportDialog = {
    kModal, 0, 0, 271, 114, "Test Report", "MS Sans Serif", 8, kReportItems, 3,
};

// The key dialog: the box takes Enter, there is no default button, and the
// first action button starts disabled. A static between the buttons is no
// tab stop.
inline constexpr WORD kKeyText = 1007;
inline constexpr WORD kCheckButton = 1005;
inline constexpr WORD kAddButton = 1006;
inline constexpr WORD kKeyLabel = 1008;
inline constexpr DLGITEMTEMPLATE16 kKeyItems[] = {
    {kKeyText, "edit", "", 4, 8, 312, 96, ES_MULTILINE | ES_WANTRETURN | WS_BORDER | WS_VSCROLL | WS_TABSTOP | kChild},
    {kCheckButton, "button", "&Check for Key", 20, 112, 64, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED | kChild},
    {kAddButton, "button", "&Add Key to Ring", 108, 112, 64, 14, BS_PUSHBUTTON | WS_TABSTOP | kChild},
    {kKeyLabel, "static", "Keys", 180, 114, 40, 10, SS_LEFT | kChild},
    {IDCANCEL, "button", "Close", 248, 112, 64, 14, BS_PUSHBUTTON | WS_TABSTOP | kChild},
};
inline constexpr DLGTEMPLATE16 kKeyDialog = {
    kModal, 0, 0, 319, 134, "Test Keys", "MS Sans Serif", 8, kKeyItems, 5,
};

}  // namespace win16_window_test
