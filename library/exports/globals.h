// The library's global state: written at start-up and by FORMINIT, read
// everywhere else.
#pragma once

#include "dos/paths.h"
#include "win16/windows.h"

#include <cstddef>
#include <span>

namespace pgpkw {

// The default key: at most kDefaultKeyLength characters of PGPKWKEY, in
// double quotes when they hold a blank, and the terminator.
inline constexpr std::size_t kDefaultKeyLength = 124;
inline constexpr std::size_t kDefaultKeySize = 128;
static_assert(kDefaultKeyLength + 2 < kDefaultKeySize, "room for the quotes and the terminator");
using DefaultKeyBuffer = std::span<char, kDefaultKeySize>;

// The settings of PGPKW.INI, section General, in table order: the eleven that
// existing PGPKW.INI files hold, the pass phrase's way to PGP, and PGP's word
// for an altered message. Each buffer keeps at most its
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
    // PGP's message that the decrypted text was altered, for a PGP that
    // writes that text and then ends as after a signature it could not
    // check; empty (the default) for a PGP that fails such a message itself.
    char alteredMsg[80];
};

struct LibraryState {
    HINSTANCE instance = 0;  // 0 until start-up has succeeded
    BOOL ctl3dRegistered = FALSE;
    HWND hostWindow = 0;  // 0 until FORMINIT
    char libraryDirectory[dos::kPathSize] = {};
    Settings settings = {};
    char pgpPath[dos::kPathSize] = {};
    char tempDirectory[dos::kPathSize] = {};  // TEMP, or TMP, as an absolute path
    char defaultKey[kDefaultKeySize] = {};    // empty when PGPKWKEY is not set
};

extern LibraryState g_state;

}  // namespace pgpkw
