// SkipToMarker: reads a stream forward, in lines of at most 79 bytes, to the
// first line that begins with a marker.
#include "files/fileerror.h"
#include "files/stream.h"
#include "files/marker.h"

#include <cstring>

namespace pgpkw {

MarkerSearch SkipToMarker(StreamFile& file, const char* marker, int keepPosition, HWND owner)
{
    std::size_t markerLength = std::strlen(marker);
    char line[80];
    for (;;) {
        // Where the piece begins: moving back there is moving back by the
        // piece's length, also when the piece holds a NUL byte.
        dos::Result<off_t> start = StreamPosition(file);
        if (!start.Ok()) {
            WarnFileError(owner, file.path, start.ErrorNumber());
            return MarkerSearch::Failed;
        }
        if (std::fgets(line, sizeof line, file.stream) == nullptr)
            line[0] = '\0';
        if (std::ferror(file.stream) != 0)
            WarnFileError(owner, file.path);
        if (StreamAtEnd(file) || StreamFailed(file))
            return MarkerSearch::NotFound;
        if (std::strncmp(line, marker, markerLength) == 0) {
            if (keepPosition != 0)
                return MarkerSearch::Found;
            dos::Result<void> back = SeekStream(file, start.Value(), SEEK_SET);
            if (!back.Ok()) {
                WarnFileError(owner, file.path, back.ErrorNumber());
                return MarkerSearch::Failed;
            }
            return MarkerSearch::Found;
        }
        Yield();
    }
}

}  // namespace pgpkw
