// The module's resources: the two dialog templates, in dialog units, and the
// table through which the loader finds them.
#include "pgpkw/exports.h"
#include "pgpkw/keydialog.h"
#include "job/report.h"

namespace {

constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kModalDialog = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;

// 103, the report: no horizontal scrolling, so long lines wrap.
constexpr DLGITEMTEMPLATE16 kReportItems[] = {
    {IDOK, "button", "OK", 224, 8, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kVisibleChild},
    {pgpkw::kReportMessage, "static", "Static", 48, 12, 172, 12, SS_CENTER | WS_GROUP | kVisibleChild},
    {pgpkw::kReportText, "edit", "", 8, 32, 256, 72,
     ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | kVisibleChild},
};

constexpr DLGTEMPLATE16 kReportTemplate = {
    kModalDialog,
    0,
    0,
    271,
    114,
    "(KW) PGP Interface",
    "MS Sans Serif",
    8,
    kReportItems,
    static_cast<WORD>(sizeof kReportItems / sizeof kReportItems[0]),
};

// 104, key management: no default push button, Enter is a new line in the box.
constexpr DLGITEMTEMPLATE16 kKeyItems[] = {
    {pgpkw::kKeyText, "edit", "", 4, 8, 312, 96,
     ES_MULTILINE | ES_WANTRETURN | WS_BORDER | WS_VSCROLL | WS_TABSTOP | kVisibleChild},
    {pgpkw::kKeyCheckButton, "button", "&Check for Key", 20, 112, 64, 14,
     BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED | kVisibleChild},
    {pgpkw::kKeyAddButton, "button", "&Add Key to Ring", 108, 112, 64, 14,
     BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED | kVisibleChild},
    {IDCANCEL, "button", "Close", 248, 112, 64, 14, BS_PUSHBUTTON | WS_TABSTOP | kVisibleChild},
};

constexpr DLGTEMPLATE16 kKeyTemplate = {
    kModalDialog,
    0,
    0,
    319,
    134,
    "(KW) PGP Key Management",
    "MS Sans Serif",
    8,
    kKeyItems,
    static_cast<WORD>(sizeof kKeyItems / sizeof kKeyItems[0]),
};

}  // namespace

const RESOURCEENTRY16 Win16Resources[] = {
    {RT_DIALOG, pgpkw::kReportDialog, &kReportTemplate},
    {RT_DIALOG, pgpkw::kKeyDialog, &kKeyTemplate},
    {0, 0, nullptr},
};
