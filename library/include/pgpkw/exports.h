// The host interface: everything the library exports, with the Windows API
// calling convention of the original (plain C calls here).
#pragma once

#include "win16/windows.h"

#include <cstddef>

namespace pgpkw {
// VERIFY_SIGNATURE's verdict line: the host's buffer of this many bytes, the
// terminator included.
inline constexpr std::size_t kVerdictLineSize = 81;
// The longest path the library takes, in characters (its path buffers hold
// 260 bytes with the terminator); a longer one fails, as a cut one would
// name another file.
inline constexpr std::size_t kLongestPath = 259;
}  // namespace pgpkw

#define PGPKW_EXPORT extern "C" __attribute__((visibility("default")))

PGPKW_EXPORT int InitLibrary(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine);
PGPKW_EXPORT int WEP(int exitType);
PGPKW_EXPORT std::int16_t FORMINIT(WORD version, WORD unused, HWND hostWindow, LPCSTR options, WORD* result,
                                   DWORD reserved);
PGPKW_EXPORT std::int16_t ENCRYPT_FILE(LPCSTR input, LPCSTR output, LPCSTR recipients, LPCSTR preferred, WORD reserved);
PGPKW_EXPORT std::int16_t SIGN_FILE(LPCSTR input, LPCSTR output, LPCSTR recipients, LPCSTR passphrase, WORD encrypt);
// The same for several recipients: `recipients` and `preferred` are lists of
// user IDs, each ended by a NUL and the list by a second NUL ("alice\0Bob
// Smith\0\0"); an empty first user ID ends the list. `preferred` is used
// when it is not null and not empty. Each user ID reaches PGP as one argument
// of its own; one that holds a control character or a double quote, or
// begins with - or +, is refused, and so is a list that does not fit on
// PGP's command line, before PGP runs.
PGPKW_EXPORT std::int16_t ENCRYPT_FILE_LIST(LPCSTR input, LPCSTR output, LPCSTR recipients, LPCSTR preferred,
                                            WORD reserved);
PGPKW_EXPORT std::int16_t SIGN_FILE_LIST(LPCSTR input, LPCSTR output, LPCSTR recipients, LPCSTR passphrase,
                                         WORD encrypt);
PGPKW_EXPORT std::int16_t DECRYPT_FILE(LPCSTR input, LPCSTR output, LPCSTR passphrase);
PGPKW_EXPORT std::int16_t VERIFY_SIGNATURE(LPCSTR input, LPSTR verdictLine);
PGPKW_EXPORT std::int16_t KEY_MANAGEMENT(LPCSTR messagePath);
PGPKW_EXPORT std::int16_t DESTROY_FILE(LPCSTR path);
PGPKW_EXPORT BOOL DIALOGPROCERR(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
PGPKW_EXPORT BOOL DIALOGPROCKEY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The module's resources (the two dialog templates), found by the loader.
PGPKW_EXPORT const RESOURCEENTRY16 Win16Resources[];
