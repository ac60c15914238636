// Dash-escaping the lines that look like the signature advisory.
//
// PGP's output lands in the output file itself (the launcher appends it), so
// its lines are escaped there, in place: one reading pass notes the lines to
// escape, which most messages have none of; then the space for the escapes
// is reserved at the end of the file, so that a full disk shows before any
// byte has moved, and the bytes behind each such line move up from the back,
// each piece read before it is written over. No copy of the decrypted text is
// made anywhere else.
#include "job/advisory.h"

#include "files/fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

namespace pgpkw {

namespace {

constexpr std::size_t kBlock = 64 * 1024;
// Enough bytes behind a line start to compare the longest marker.
constexpr std::size_t kMarkerRoom = kAdvisoryMarkerRoom;

// The offsets of the lines to escape, in order. Only where a marker's first
// byte stands at a line start is a line compared.
dos::Result<void> FindMarkerLines(int descriptor, off_t start, off_t end, const AdvisoryMarkers& markers, char* buffer,
                                  std::vector<off_t>& lines)
{
    PieceWatch watch;
    markers.WatchFor(watch);
    bool beginsLine = true;
    for (off_t block = start; block < end; block += static_cast<off_t>(kBlock)) {
        std::size_t blockLength = static_cast<std::size_t>(std::min<off_t>(end - block, kBlock));
        std::size_t readable = static_cast<std::size_t>(std::min<off_t>(end - block, kBlock + kMarkerRoom));
        if (dos::Result<void> done = ReadWholeAt(descriptor, buffer, readable, block); !done.Ok())
            return done;
        FirstByteSearch search(watch.FirstBytes(), buffer, blockLength);
        for (std::size_t at = search.From(0); at != std::string_view::npos; at = search.From(at + 1)) {
            bool lineStart = at == 0 ? beginsLine : buffer[at - 1] == '\n';
            if (lineStart && watch.Picks(std::string_view(buffer + at, readable - at), true))
                lines.push_back(block + static_cast<off_t>(at));
        }
        beginsLine = buffer[blockLength - 1] == '\n';
    }
    return {};
}

// Moves the bytes from `from` to `to` up by `shift`, the last block first.
dos::Result<void> MoveUp(int descriptor, off_t from, off_t to, off_t shift, char* buffer)
{
    for (off_t high = to; high > from;) {
        off_t low = std::max<off_t>(from, high - static_cast<off_t>(kBlock));
        std::size_t size = static_cast<std::size_t>(high - low);
        if (dos::Result<void> done = ReadWholeAt(descriptor, buffer, size, low); !done.Ok())
            return done;
        if (dos::Result<void> done = WriteWholeAt(descriptor, buffer, size, low + shift); !done.Ok())
            return done;
        high = low;
    }
    return {};
}

dos::Result<void> InsertEscapes(int descriptor, off_t end, const std::vector<off_t>& lines, char* buffer)
{
    off_t growth = static_cast<off_t>(lines.size() * kAdvisoryEscapeLength);
    if (int error = ::posix_fallocate(descriptor, end, growth))
        return dos::Error{error};
    off_t dataEnd = end;
    for (std::size_t index = lines.size(); index-- > 0;) {
        off_t shift = static_cast<off_t>((index + 1) * kAdvisoryEscapeLength);
        if (dos::Result<void> done = MoveUp(descriptor, lines[index], dataEnd, shift, buffer); !done.Ok())
            return done;
        off_t escapeAt = lines[index] + shift - static_cast<off_t>(kAdvisoryEscapeLength);
        if (dos::Result<void> done = WriteWholeAt(descriptor, kAdvisoryEscape, kAdvisoryEscapeLength, escapeAt);
            !done.Ok())
            return done;
        dataEnd = lines[index];
    }
    return {};
}

}  // namespace

AdvisoryMarkers::AdvisoryMarkers(const char* begin, const char* end) : m_begin(begin), m_end(end)
{
}

void AdvisoryMarkers::WatchFor(PieceWatch& watch) const
{
    for (const PieceMarker* marker : {&m_begin, &m_end})
        if (!marker->Empty())
            watch.Add(*marker, PieceWatch::Where::LineStart);
}

dos::Result<void> EscapeAdvisoryLines(int descriptor, off_t start, off_t end, const AdvisoryMarkers& markers)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBlock + kMarkerRoom]);
    if (buffer == nullptr)
        return dos::Error{ENOMEM};
    std::vector<off_t> lines;
    if (dos::Result<void> found = FindMarkerLines(descriptor, start, end, markers, buffer.get(), lines); !found.Ok()) {
        // Nothing has moved, but the lines that were not looked at may hold one.
        [[maybe_unused]] int cut = ::ftruncate(descriptor, start);
        return found;
    }
    if (lines.empty())
        return {};
    dos::Result<void> escaped = InsertEscapes(descriptor, end, lines, buffer.get());
    if (!escaped.Ok()) {
        // Everything in front of the first such line is untouched.
        [[maybe_unused]] int cut = ::ftruncate(descriptor, lines.front());
    }
    return escaped;
}

}  // namespace pgpkw
