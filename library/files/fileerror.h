// The file error: the one way a failed file operation reaches the user.
#pragma once

#include "win16/windows.h"

#include <cerrno>

namespace pgpkw {

// The caption of every message box the library shows.
inline constexpr char kBoxCaption[] = "PGP Interface";

// The file-error warning: "<path>: <system message>\n", owned by `owner`
// (the host window; 0 before FORMINIT), "PGP Interface",
// MB_OK | MB_ICONEXCLAMATION.
void WarnFileError(HWND owner, const char* path, int error = errno);

}  // namespace pgpkw
