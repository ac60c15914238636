// Pieces of a stream, for the copy passes: the bytes up to and including the
// next line feed, never more than 255 of them, so that a longer line comes in
// several pieces. These are the pieces that the run time's line read into a
// 256-byte buffer gives (fgets), NUL bytes and a last line without a line
// feed included; only the disk is read and written in large blocks.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/types.h>

namespace pgpkw {

inline constexpr std::size_t kLongestPiece = 255;
inline constexpr std::size_t kPieceBlockSize = 128 * 1024;

// A text that a piece may begin with (a marker line of the settings),
// measured once for a pass over many pieces. Every piece begins with an
// empty text.
class PieceMarker {
public:
    explicit PieceMarker(const char* text) : m_text(text) {}

    bool Empty() const { return m_text.empty(); }
    // The first byte decides for nearly every piece, before any comparison.
    bool Begins(std::string_view piece) const
    {
        return m_text.empty() || (piece.size() >= m_text.size() && piece[0] == m_text[0] &&
                                  std::memcmp(piece.data(), m_text.data(), m_text.size()) == 0);
    }

private:
    std::string_view m_text;
};

// Hands out the pieces of a stream from its position on. The reads bypass
// the stream's own buffer: they go to the stream's descriptor in blocks of
// `blockSize` bytes (4096 when a large buffer cannot be had). The stream's
// error and end-of-file indicators are not set by them; Failed() tells of a
// read error. While the reader lives, nothing else reads the stream; when it
// goes, the stream stands right behind the last piece handed out, where a
// line read would have left it.
class PieceReader {
public:
    PieceReader(std::FILE* stream, int descriptor, std::size_t blockSize = kPieceBlockSize);
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;
    ~PieceReader();

    // The next piece, valid until the next call; false at the end of the data
    // and after a read error.
    bool Next(std::string_view& piece);
    bool Failed() const { return m_error != 0; }
    // The error number of the failed read; 0 without one.
    int Error() const { return m_error; }
    // The stream position behind the last piece handed out.
    off_t Position() const { return m_position; }

private:
    // Moves what is left to the front and reads on behind it; false when
    // nothing more came.
    bool Refill();

    int m_descriptor;
    std::size_t m_blockSize;
    std::unique_ptr<char[]> m_buffer;  // room for a block behind a piece's worth left over
    std::size_t m_begin = 0;           // the first byte not yet handed out
    std::size_t m_end = 0;             // behind the last byte read
    off_t m_position;
    int m_error = 0;
};

// Gathers pieces and writes them to a stream in blocks of `blockSize` bytes.
// A failed write sets the stream's error indicator; everything after it is
// dropped, and the stream is not touched again. Whoever writes to the stream
// otherwise, moves it or closes it flushes the writer first.
class PieceWriter {
public:
    explicit PieceWriter(std::FILE* stream, std::size_t blockSize = kPieceBlockSize);
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // False when this write or an earlier one failed.
    bool Write(std::string_view piece);
    // Hands everything gathered to the stream; false when this or an earlier
    // write failed.
    bool Flush();

private:
    std::FILE* m_stream;
    std::size_t m_blockSize;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    bool m_failed = false;
};

}  // namespace pgpkw
