// File destruction: a file overwritten with zero bytes, committed to disk and
// deleted.
#pragma once

#include "files/stream.h"

namespace pgpkw {

// Overwrites the whole file behind an open update stream with zero bytes,
// keeping its length, and commits it to disk. 0 on success; 1 after the
// file-error warning when a write, the flush or the commit failed.
int ZeroFillStream(StreamFile& file);

}  // namespace pgpkw
