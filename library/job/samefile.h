// An output that is the input: writing it would destroy the message before
// it is read, so every operation with an input and an output refuses it.
#pragma once

#include "win16/windows.h"

namespace pgpkw {

// True, after the box (owned by `owner`), when `output` names the same file as `input`: the same
// device and inode, so a second hard link or a symbolic link counts. A
// missing output is another file.
bool RefuseOutputOnInput(const char* input, const char* output, HWND owner);

}  // namespace pgpkw
