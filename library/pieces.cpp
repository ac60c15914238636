// PieceReader and PieceWriter: the copy passes' pieces over large blocks.
//
// A line read per piece costs a locked library call, a buffer fill and a
// search for the terminator; over a stream buffer of 4096 bytes it also costs
// a system call every few dozen lines. Here the file is read and written a
// block at a time, and a piece is a view into the block: memchr finds its line
// feed. Reads go to the descriptor, as the streams read their descriptor 4096
// bytes at a time whatever size is asked of them; writes of a block go through
// the stream, which hands them to the descriptor whole.
#include "pieces.h"

#include "fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

namespace pgpkw {

namespace {

// What a block shrinks to when its buffer cannot be had.
constexpr std::size_t kSmallBlock = 4096;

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

PieceReader::PieceReader(std::FILE* stream, int descriptor, std::size_t blockSize)
    : m_descriptor(descriptor), m_blockSize(std::max<std::size_t>(blockSize, 1)),
      m_buffer(AllocateBlock(m_blockSize, kLongestPiece)), m_position(ftello(stream))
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
    ssize_t got = ReadRetrying(m_descriptor, m_buffer.get() + left, m_blockSize);
    if (got < 0) {
        m_error = errno;  // as with a line read, the piece under way is lost
        return false;
    }
    m_end += static_cast<std::size_t>(got);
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
        m_begin += length;
        m_position += static_cast<off_t>(length);
        return true;
    }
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
    if (m_used + piece.size() > m_blockSize && !Flush())
        return false;
    if (piece.size() > m_blockSize) {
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
