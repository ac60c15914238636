// The library's global state: written at start-up and by FORMINIT, read
// everywhere else.
#pragma once

#include "win16/windows.h"

#include <cstddef>

namespace pgpkw {

// The settings of PGPKW.INI, section General, in table order: the eleven that
// existing PGPKW.INI files hold, and the pass phrase's way to PGP. Each buffer keeps at most its
// size less one characters.
struct Settings {
    char pgpExe[512];
    char pgpKwDos[512];
    char beginPgp[80];
    char endPgp[80];
    char beginPgpKey[80];
    char endPgpKey[80];
    char goodSig[80];
    char badSig[80];
    char noKeySig[80];
    char beginPgpAdvise[80];
    char endPgpAdvise[80];
    // "PGPPASSFD": PGP gets the pass phrase on a pipe named by PGPPASSFD;
    // anything else, "PGPPASS" by default: in PGPPASS, for a PGP without it.
    char passPhraseTo[16];
};

struct LibraryState {
    HINSTANCE instance = 0;  // 0 until start-up has succeeded
    BOOL ctl3dRegistered = FALSE;
    HWND hostWindow = 0;  // 0 until FORMINIT
    char libraryDirectory[260] = {};
    Settings settings = {};
    char pgpPath[260] = {};
    char tempDirectory[260] = {};         // TEMP, or TMP, as an absolute path
    char defaultKey[128] = {};            // empty when PGPKWKEY is not set
};

extern LibraryState g_state;

}  // namespace pgpkw
