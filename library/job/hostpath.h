// The host's paths as the launcher must get them.
#pragma once

#include "win16/windows.h"

#include <string>

namespace pgpkw {

// A relative path of the host's is from the host's current folder, where the
// library opens it; the launcher runs in the library's folder, where the
// same name is another file. So `whole` is the path from the root, made from
// the current folder (a bare "nul" too: the host's "nul" is a file of that
// name, as the library opens it). False after the file error when the
// current folder cannot be had (its box owned by `owner`).
bool WholeHostPath(const char* path, std::string& whole, HWND owner);

}  // namespace pgpkw
