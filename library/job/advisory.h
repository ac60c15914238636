// The signature advisory is text inside the message, so text that PGP
// decrypts or that stands around the block could carry lines that look like
// it. Such lines reach the output dash-escaped, "- " in front, as OpenPGP's
// clear-signing escapes lines that begin with a dash: the only advisory in a
// decrypted message is the library's own.
#pragma once

#include "files/pieces.h"
#include "dos/result.h"

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace pgpkw {

inline constexpr char kAdvisoryEscape[] = "- ";
inline constexpr std::size_t kAdvisoryEscapeLength = sizeof kAdvisoryEscape - 1;

// The most bytes of a marker that a line is compared with: the size of the
// settings' buffers.
inline constexpr std::size_t kAdvisoryMarkerRoom = 80;

// The BeginPGPAdvise and EndPGPAdvise texts, taken from the settings once
// for a pass over many lines.
class AdvisoryMarkers {
public:
    AdvisoryMarkers(const char* begin, const char* end);
    // Adds the texts to a watch, at line starts; an empty one is never found,
    // so it is not added.
    void WatchFor(PieceWatch& watch) const;

private:
    PieceMarker m_begin;
    PieceMarker m_end;
};

// Dash-escapes, in place, every line of the file's bytes from `start` to
// `end` (the end of the file) that begins with an advisory marker; `start`
// counts as the start of a line. The file grows by the escapes. After an
// error the file is cut back to the first such line, so that no unescaped
// one stays.
dos::Result<void> EscapeAdvisoryLines(int descriptor, off_t start, off_t end, const AdvisoryMarkers& markers);

}  // namespace pgpkw
