// The marker search over a stream.
#pragma once

#include "files/stream.h"

namespace pgpkw {

// Reads `file` forward to the first line that begins with `marker`. Returns 0
// when found (the stream then stands at the line's first byte when
// `keepPosition` is 0, behind it otherwise), 1 when not, and -1 after the
// file error when the stream's position cannot be told or set. The file
// error's box is owned by `owner`.
int SkipToMarker(StreamFile& file, const char* marker, int keepPosition, HWND owner);

}  // namespace pgpkw
