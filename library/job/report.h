// The report dialog (template 103): one message over the text of a file.
#pragma once

#include "pgpkw/reportdialog.h"
#include "win16/windows.h"

namespace pgpkw {

// The most of a file that the report shows; a line behind it says how many
// bytes were left out.
inline constexpr long kReportLimit = 64 * 1024;

// The dialog comes from the resources of `module`, the library's instance.
void ShowReport(const char* message, const char* path, HWND owner, HINSTANCE module);
// True when the text was loaded; false when the file did not open or could
// not be sized or no memory was had.
bool LoadFileIntoEdit(HWND edit, const char* path);
void CentreWindow(HWND window);

}  // namespace pgpkw
