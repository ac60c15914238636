// The library's start-up: the checks and searches that decide whether it may
// stay loaded.
#pragma once

#include <string>

namespace pgpkw {

// 0 when there is enough memory and there are enough system resources, 1 when not.
int CheckResources();

// Puts the full path of the PGP executable into `buffer` (260 bytes) and
// returns it, or returns null (the buffer then empty or holding a path
// that did not qualify) when PGP is nowhere to be found.
char* FindPgpExecutable(char* buffer);

// The value of TEMP, else of TMP, when it names a directory, made absolute
// (against the current directory) into `buffer` (260 bytes), which is
// returned; null when neither names a directory whose absolute path fits. The launcher is handed this folder, so both sides mean the same
// one although the launcher runs in another directory.
const char* FindTempDirectory(char* buffer);

// The default key from PGPKWKEY into `key` (128 bytes): at most 124
// characters, in double quotes when they hold a blank. Unchanged when the
// variable is not set, and when its value may not reach PGP as one argument:
// the result then says why (else it is empty).
std::string ReadDefaultKey(char* key);

}  // namespace pgpkw
