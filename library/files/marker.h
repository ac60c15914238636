// The marker search over a stream.
#pragma once

#include "files/stream.h"

namespace pgpkw {

enum class MarkerSearch {
    Found,     // the stream stands at the line's first byte, or behind the line
    NotFound,  // the stream is at its end, or a read failed (shown)
    Failed,    // the stream's position could not be told or set (shown)
};

// Reads `file` forward to the first line that begins with `marker`. When
// found, the stream stands at the line's first byte when `keepPosition` is
// 0, behind it otherwise. The file error's box is owned by `owner`.
MarkerSearch SkipToMarker(StreamFile& file, const char* marker, int keepPosition, HWND owner);

}  // namespace pgpkw
