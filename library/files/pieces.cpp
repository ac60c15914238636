// PieceReader and PieceWriter: the copy passes' pieces over large blocks.
//
// A line read per piece costs a locked library call, a buffer fill and a
// search for the terminator; over a stream buffer of 4096 bytes it also costs
// a system call every few dozen lines. Here the file is read and written a
// block at a time, and a piece is a view into the block: memchr finds its line
// feed. Reads go to the descriptor, as the streams read their descriptor 4096
// bytes at a time whatever size is asked of them; writes of a block go through
// the stream, which hands them to the descriptor whole.
//
// Most pieces only need copying. A pass that looks out for a few markers
// takes runs of pieces (NextRun): memchr looks for the markers' first bytes
// over the whole block, and only where such a byte stands at a piece start
// (behind a line feed, or a multiple of 255 bytes into its line) is a piece
// compared. A run goes to the output in one write, straight from the block.
#include "files/pieces.h"

#include "posix/io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace pgpkw {

namespace {

// What a block shrinks to when its buffer cannot be had.
constexpr std::size_t kSmallBlock = 4096;
// Left over in front of a block: a piece begun, and before a run is scanned,
// a whole piece behind every byte that the scan looks at.
constexpr std::size_t kLeftOver = 2 * kLongestPiece;
// A run this large is written without being gathered first.
constexpr std::size_t kDirectWriteShare = 2;

constexpr std::size_t kNone = std::string_view::npos;

// The length of the piece at `start`, with `available` bytes there.
std::size_t PieceLength(const char* start, std::size_t available)
{
    std::size_t longest = std::min(available, kLongestPiece);
    const void* lineFeed = std::memchr(start, '\n', longest);
    return lineFeed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start) + 1 : longest;
}

// A buffer of `size` bytes, or of the small size when that fails; `size` is
// set to what was had. Null only when not even the small one could be had.
std::unique_ptr<char[]> AllocateBlock(std::size_t& size, std::size_t extra)
{
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size + extra]);
    if (buffer == nullptr && size > kSmallBlock) {
        size = kSmallBlock;
        buffer.reset(new (std::nothrow) char[size + extra]);
    }
    return buffer;
}

}  // namespace

FirstByteSearch::FirstByteSearch(std::string_view bytes, const char* data, std::size_t limit)
    : m_bytes(bytes), m_data(data), m_limit(limit)
{
    for (std::size_t i = 0; i < m_bytes.size(); ++i)
        m_next.at(i) = Search(i, 0);
}

std::size_t FirstByteSearch::From(std::size_t from)
{
    std::size_t first = kNone;
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (m_next[i] != kNone && m_next[i] < from)
            m_next[i] = Search(i, from);
        first = std::min(first, m_next[i]);
    }
    return first;
}

std::size_t FirstByteSearch::Search(std::size_t i, std::size_t from) const
{
    const void* found = from < m_limit ? std::memchr(m_data + from, m_bytes[i], m_limit - from) : nullptr;
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - m_data) : kNone;
}

std::size_t PieceWatch::Add(const PieceMarker& marker, Where where)
{
    std::size_t number = m_count++;
    m_entries.at(number).emplace(Entry{marker, where});
    if (marker.Empty()) {
        m_everyByte = true;
        return number;
    }
    char first = marker.First();
    if (std::string_view(m_firstBytes, m_firstByteCount).find(first) == std::string_view::npos)
        m_firstBytes[m_firstByteCount++] = first;
    return number;
}

std::optional<std::size_t> PieceWatch::Picks(std::string_view piece, bool beginsLine) const
{
    for (std::size_t number = 0; number < m_count; ++number) {
        const Entry& entry = *m_entries[number];
        if ((beginsLine || entry.where == Where::AnyPiece) && entry.marker.Begins(piece))
            return number;
    }
    return std::nullopt;
}

PieceReader::PieceReader(std::FILE* stream, int descriptor, std::size_t blockSize)
    : m_descriptor(descriptor), m_blockSize(std::max<std::size_t>(blockSize, 1)),
      m_buffer(AllocateBlock(m_blockSize, kLeftOver)), m_position(ftello(stream))
{
    if (m_buffer == nullptr)
        m_error = ENOMEM;
    // Flushing an input stream gives back what its buffer read ahead and
    // makes it forget where its descriptor stands; from here on only the
    // reader moves the descriptor.
    else if (m_position < 0 || std::fflush(stream) != 0 || ::lseek(descriptor, m_position, SEEK_SET) < 0)
        m_error = errno;
}

PieceReader::~PieceReader()
{
    if (m_position >= 0)
        ::lseek(m_descriptor, m_position, SEEK_SET);
}

bool PieceReader::Refill()
{
    if (m_error != 0)
        return false;
    std::size_t left = m_end - m_begin;
    std::memmove(m_buffer.get(), m_buffer.get() + m_begin, left);
    m_begin = 0;
    m_end = left;
    std::size_t room = std::min(m_blockSize, m_blockSize + kLeftOver - left);
    ssize_t got = posix::ReadOnce(m_descriptor, m_buffer.get() + left, room);
    if (got < 0) {
        m_error = errno;  // as with a line read, the piece under way is lost
        return false;
    }
    m_end += static_cast<std::size_t>(got);
    m_atEnd = got == 0;
    return got > 0;
}

bool PieceReader::Next(std::string_view& piece)
{
    for (;;) {
        std::size_t available = m_end - m_begin;
        std::size_t longest = std::min(available, kLongestPiece);
        const char* start = m_buffer.get() + m_begin;
        const void* lineFeed = std::memchr(start, '\n', longest);
        std::size_t length = 0;
        if (lineFeed != nullptr)
            length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start) + 1;
        else if (available >= kLongestPiece)
            length = kLongestPiece;
        else if (!Refill()) {
            // The end of the data: what is left is the last piece, if any.
            if (m_error != 0 || available == 0)
                return false;
            length = available;
            start = m_buffer.get() + m_begin;
        } else {
            continue;
        }
        piece = std::string_view(start, length);
        Advance(length);
        return true;
    }
}

void PieceReader::Advance(std::size_t length)
{
    if (length == 0)
        return;
    m_begin += length;
    m_position += static_cast<off_t>(length);
    m_beginsLine = m_buffer[m_begin - 1] == '\n';
}

std::size_t PieceReader::FindPicked(const PieceWatch& watch, std::size_t available, std::size_t limit,
                                    std::size_t& picked) const
{
    const char* data = m_buffer.get() + m_begin;
    auto tryPiece = [&](std::size_t at, bool beginsLine) {
        std::optional<std::size_t> found = watch.Picks({data + at, PieceLength(data + at, available - at)}, beginsLine);
        if (found)
            picked = *found;
        return found.has_value();
    };
    if (watch.EveryByteIsFirst()) {
        bool beginsLine = m_beginsLine;
        for (std::size_t at = 0; at < limit;) {
            if (tryPiece(at, beginsLine))
                return at;
            std::size_t length = PieceLength(data + at, available - at);
            at += length;
            beginsLine = data[at - 1] == '\n';
        }
        return kNone;
    }
    // `lineStart` is a piece start with no line feed between it and `from`:
    // the pieces behind it start every 255 bytes up to the next line feed.
    std::size_t lineStart = 0;
    bool beginsLine = m_beginsLine;
    FirstByteSearch search(watch.FirstBytes(), data, limit);
    for (std::size_t from = 0;;) {
        std::size_t candidate = search.From(from);
        if (candidate == kNone)
            return kNone;
        const void* lineFeed = ::memrchr(data + from, '\n', candidate - from);
        if (lineFeed != nullptr) {
            lineStart = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data) + 1;
            beginsLine = true;
        }
        std::size_t into = candidate - lineStart;
        if (into % kLongestPiece == 0 && tryPiece(candidate, into == 0 && beginsLine))
            return candidate;
        from = candidate + 1;
        if (data[candidate] == '\n') {
            lineStart = from;
            beginsLine = true;
        }
    }
}

PieceReader::RunEnd PieceReader::NextRun(const PieceWatch& watch, std::string_view& run, std::size_t& picked)
{
    // Every byte that the scan looks at has a whole piece behind it, or the
    // end of the data.
    while (!m_atEnd && m_error == 0 && m_end - m_begin < kLeftOver)
        Refill();
    run = {};
    if (m_error != 0)
        return RunEnd::End;
    std::size_t available = m_end - m_begin;
    std::size_t limit = m_atEnd ? available : available - kLongestPiece;
    std::size_t found = FindPicked(watch, available, limit, picked);
    const char* data = m_buffer.get() + m_begin;
    RunEnd end;
    std::size_t length;
    if (found != kNone) {
        end = RunEnd::Picked;
        length = found;
    } else if (m_atEnd) {
        end = RunEnd::End;
        length = available;
    } else {
        // Up to the last piece start at or in front of the limit.
        end = RunEnd::More;
        const void* lineFeed = ::memrchr(data, '\n', limit);
        std::size_t lineStart =
            lineFeed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data) + 1 : 0;
        length = lineStart + (limit - lineStart) / kLongestPiece * kLongestPiece;
    }
    run = std::string_view(data, length);
    Advance(length);
    return end;
}

PieceWriter::PieceWriter(std::FILE* stream, std::size_t blockSize)
    : m_stream(stream), m_blockSize(std::max(blockSize, kLongestPiece)), m_buffer(AllocateBlock(m_blockSize, 0))
{
}

bool PieceWriter::Write(std::string_view piece)
{
    if (m_failed)
        return false;
    if (m_buffer == nullptr) {
        m_failed = std::fwrite(piece.data(), 1, piece.size(), m_stream) != piece.size();
        return !m_failed;
    }
    bool direct = piece.size() >= m_blockSize / kDirectWriteShare;
    if ((direct || m_used + piece.size() > m_blockSize) && !Flush())
        return false;
    if (direct) {
        m_failed = std::fwrite(piece.data(), 1, piece.size(), m_stream) != piece.size();
        return !m_failed;
    }
    std::memcpy(m_buffer.get() + m_used, piece.data(), piece.size());
    m_used += piece.size();
    return true;
}

bool PieceWriter::Flush()
{
    if (m_failed)
        return false;
    if (m_used > 0)
        m_failed = std::fwrite(m_buffer.get(), 1, m_used, m_stream) != m_used || std::ferror(m_stream);
    m_used = 0;
    return !m_failed;
}

}  // namespace pgpkw
