// The library's start-up: the checks and searches that decide whether it may
// stay loaded.
#pragma once

#include "exports/globals.h"

#include <optional>
#include <string>

namespace pgpkw {

// True when there is enough memory and there are enough system resources.
bool CheckResources();

// Puts the full path of the PGP executable into `buffer` and returns it, or
// returns null (the buffer then empty or holding a path that did not
// qualify) when PGP is nowhere to be found. A place whose path does not fit
// whole holds no PGP: a cut path names another file.
char* FindPgpExecutable(dos::PathBuffer buffer);

// The value of TEMP, else of TMP, when it names a directory, made absolute
// (against the current directory) into `buffer`, which is returned; null
// when neither names a directory whose absolute path fits. The launcher is
// handed this folder, so both sides mean the same one although the launcher
// runs in another directory.
const char* FindTempDirectory(dos::PathBuffer buffer);

// The default key from PGPKWKEY into `key`: at most kDefaultKeyLength
// characters, in double quotes when they hold a blank. Unchanged when the
// variable is not set, and when its value may not reach PGP as one argument:
// the result then says why (else there is none).
std::optional<std::string> ReadDefaultKey(DefaultKeyBuffer key);

}  // namespace pgpkw
