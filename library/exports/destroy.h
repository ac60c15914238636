// File destruction: a file overwritten with zero bytes, committed to disk and
// deleted.
#pragma once

#include "files/stream.h"

namespace pgpkw {

// Overwrites the whole file behind an open update stream with zero bytes,
// keeping its length, and commits it to disk. False after the file-error
// warning when a write, the flush or the commit failed.
bool ZeroFillStream(StreamFile& file);

}  // namespace pgpkw
