// Pieces of a stream, for the copy passes: the bytes up to and including the
// next line feed, never more than 255 of them, so that a longer line comes in
// several pieces. These are the pieces that the run time's line read into a
// 256-byte buffer gives (fgets), NUL bytes and a last line without a line
// feed included; only the disk is read and written in large blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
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
    // The text's first byte; only for a text that is not empty.
    char First() const { return m_text[0]; }
    // The first byte decides for nearly every piece, before any comparison.
    bool Begins(std::string_view piece) const
    {
        return m_text.empty() || (piece.size() >= m_text.size() && piece[0] == m_text[0] &&
                                  std::memcmp(piece.data(), m_text.data(), m_text.size()) == 0);
    }

private:
    std::string_view m_text;
};

// What a pass looks out for among the pieces: markers that count wherever a
// piece begins (a block's), and markers that count only where a piece begins
// a line (the advisory's), in the order of their adding, which is also the
// order in which they are tried on a piece. At most kWatchedMarkers.
class PieceWatch {
public:
    static constexpr std::size_t kWatchedMarkers = 4;
    enum class Where { AnyPiece, LineStart };

    // Returns the marker's number, its place in the order of adding.
    std::size_t Add(const PieceMarker& marker, Where where);
    // The number of the first marker that the piece begins with, counting
    // line-start markers only when `beginsLine`; none when no marker does.
    std::optional<std::size_t> Picks(std::string_view piece, bool beginsLine) const;

    // A piece that no byte of FirstBytes begins cannot be picked. An empty
    // marker begins every piece: then every byte is a first byte.
    bool EveryByteIsFirst() const { return m_everyByte; }
    std::string_view FirstBytes() const { return {m_firstBytes, m_firstByteCount}; }

private:
    struct Entry {
        PieceMarker marker;
        Where where;
    };
    std::array<std::optional<Entry>, kWatchedMarkers> m_entries;
    std::size_t m_count = 0;
    char m_firstBytes[kWatchedMarkers] = {};
    std::size_t m_firstByteCount = 0;
    bool m_everyByte = false;
};

// Finds the first of a few bytes in data[from, limit), remembering for each
// byte where it was found last, so that no byte of the data is searched twice
// for the same byte: a walk over the candidates costs a few memchr passes.
class FirstByteSearch {
public:
    // At most PieceWatch::kWatchedMarkers bytes.
    FirstByteSearch(std::string_view bytes, const char* data, std::size_t limit);
    // The offset of the first of the bytes at or behind `from`; npos for none.
    std::size_t From(std::size_t from);

private:
    std::size_t Search(std::size_t i, std::size_t from) const;

    std::string_view m_bytes;
    const char* m_data;
    std::size_t m_limit;
    std::array<std::size_t, PieceWatch::kWatchedMarkers> m_next{};
};

// Hands out the pieces of a stream from its position on, one by one or as
// runs of whole pieces. The reads bypass the stream's own buffer: they go to
// the stream's descriptor in blocks of `blockSize` bytes (4096 when a large
// buffer cannot be had). The stream's error and end-of-file indicators are
// not set by them; Failed() tells of a read error. While the reader lives,
// nothing else reads the stream; when it goes, the stream stands right behind
// the last piece handed out, where a line read would have left it.
class PieceReader {
public:
    // How a run ends: in front of a piece that the watch picks (which Next
    // then hands out), at the end of what has been read (more follows), or at
    // the end of the data or a read error.
    enum class RunEnd { Picked, More, End };

    PieceReader(std::FILE* stream, int descriptor, std::size_t blockSize = kPieceBlockSize);
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;
    ~PieceReader();

    // The next piece, valid until the next call; false at the end of the data
    // and after a read error.
    bool Next(std::string_view& piece);
    // The pieces up to the first one that `watch` picks, or as many as have
    // been read, as one run of whole pieces, valid until the next call; with
    // Picked, `picked` is the marker's number. The same pieces, in the same
    // order, as Next would give one by one; only the pieces that a watched
    // marker's first byte begins are compared at all.
    RunEnd NextRun(const PieceWatch& watch, std::string_view& run, std::size_t& picked);
    bool Failed() const { return m_error != 0; }
    // The error number of the failed read; 0 without one.
    int Error() const { return m_error; }
    // The stream position behind the last piece handed out.
    off_t Position() const { return m_position; }
    // Whether the next piece begins a line. The reader's first piece counts
    // as one unless the user says otherwise.
    bool BeginsLine() const { return m_beginsLine; }
    void TakeAsLineStart(bool beginsLine) { m_beginsLine = beginsLine; }

private:
    // Moves what is left to the front and reads on behind it; false when
    // nothing more came.
    bool Refill();
    // The offset, from the first byte not handed out, of the first piece
    // that the watch picks among those starting in front of `limit`; npos for
    // none. `available` bytes are there to compare.
    std::size_t FindPicked(const PieceWatch& watch, std::size_t available, std::size_t limit,
                           std::size_t& picked) const;
    // Hands out the next `length` bytes, which end in front of a piece.
    void Advance(std::size_t length);

    int m_descriptor;
    std::size_t m_blockSize;
    std::unique_ptr<char[]> m_buffer;  // room for a block behind two pieces' worth left over
    std::size_t m_begin = 0;           // the first byte not yet handed out
    std::size_t m_end = 0;             // behind the last byte read
    off_t m_position;
    bool m_atEnd = false;  // the last read found the end of the data
    bool m_beginsLine = true;
    int m_error = 0;
};

// Gathers pieces and writes them to a stream in blocks of `blockSize` bytes;
// a run of pieces as large as half a block goes to the stream at once, behind
// what was gathered, without a copy. A failed write sets the stream's error
// indicator; everything after it is dropped, and the stream is not touched
// again. Whoever writes to the stream otherwise, moves it or closes it
// flushes the writer first.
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
