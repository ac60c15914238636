// The copy passes' pieces: PieceReader gives the pieces that a line read into
// a 256-byte buffer gives, whatever the block size of its reads, and leaves
// the stream where the line read would have left it; PieceWriter's output is
// the bytes written, in order.
#include "files/stream.h"
#include "library/support/file_faults.h"
#include "library/support/library_fixture.h"
#include "files/pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <utility>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pgpkw {
namespace {

using Pieces = std::vector<std::string>;

class PiecesTest : public test::LibraryFixture {
protected:
    std::string Path() { return WorkDir() + "/pieces.txt"; }

    // The pieces by the line read into a 256-byte buffer. With the buffer
    // filled with non-zero bytes first, the last NUL in it is the terminator,
    // whatever NUL bytes the piece holds.
    Pieces LineReadPieces(const std::string& bytes)
    {
        test::WriteFile(Path(), bytes);
        StreamFile file;
        OpenStream(file, Path().c_str(), "rb", 4096, g_state.hostWindow);
        Pieces pieces;
        char buffer[256];
        for (;;) {
            std::memset(buffer, '\n', sizeof buffer);
            if (std::fgets(buffer, sizeof buffer, file.stream) == nullptr)
                break;
            const void* end = ::memrchr(buffer, '\0', sizeof buffer);
            pieces.emplace_back(buffer, static_cast<const char*>(end) - buffer);
        }
        return pieces;
    }

    Pieces ReaderPieces(const std::string& bytes, std::size_t blockSize)
    {
        test::WriteFile(Path(), bytes);
        StreamFile file;
        OpenStream(file, Path().c_str(), "rb", 4096, g_state.hostWindow);
        PieceReader reader(file.stream, file.descriptor, blockSize);
        Pieces pieces;
        for (std::string_view piece; reader.Next(piece);)
            pieces.emplace_back(piece);
        EXPECT_FALSE(reader.Failed());
        return pieces;
    }
};

struct Input {
    const char* name;
    std::string bytes;
};

std::vector<Input> TrickyInputs()
{
    const std::string x255(255, 'x');
    return {
        {"empty", ""},
        {"one line", "hello\n"},
        {"CR LF lines", "From: a\r\nTo: b\r\n\r\nbody\r\n"},
        {"no final line feed", "one\ntwo"},
        {"only a line feed", "\n"},
        {"blank lines", "\n\n\n"},
        {"NUL bytes", std::string("a\0b\r\nc\0\0d\n\0", 12)},
        {"NUL at the end without a line feed", std::string("tail\0", 5)},
        {"254 bytes and a line feed", std::string(254, 'a') + "\n"},
        {"255 bytes and a line feed", x255 + "\n"},
        {"256 bytes and a line feed", std::string(256, 'b') + "\n"},
        {"257 bytes and a line feed", std::string(257, 'c') + "\n"},
        {"255 bytes, no line feed", x255},
        {"510 bytes, no line feed", x255 + x255},
        {"a CR LF split by the 255-byte cut", std::string(254, 'd') + "\r\nnext\r\n"},
        {"600 bytes of line feeds and text", std::string(300, '\n') + std::string(300, 'e')},
        {"long and short lines mixed", x255 + "\nshort\n" + std::string(1000, 'f') + "\r\n\n" + x255},
    };
}

// The line read's pieces, for every input and for blocks smaller than a piece,
// of one piece, and larger.
TEST_F(PiecesTest, ReaderGivesTheLineReadsPieces)
{
    for (const Input& input : TrickyInputs()) {
        const Pieces expected = LineReadPieces(input.bytes);
        for (std::size_t blockSize :
             {std::size_t{1}, std::size_t{7}, std::size_t{255}, std::size_t{256}, std::size_t{4096}, kPieceBlockSize}) {
            SCOPED_TRACE(std::string(input.name) + ", block " + std::to_string(blockSize));
            EXPECT_EQ(ReaderPieces(input.bytes, blockSize), expected);
        }
    }
}

// What a pass sees of a file through a watch: every piece in order, each
// with the number of the marker that picked it, if any.
struct Seen {
    std::string piece;
    std::optional<std::size_t> picked;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << ::testing::PrintToString(seen.piece) << (seen.picked ? " picked " + std::to_string(*seen.picked) : "");
}

// Watches for the block's start, and at line starts for the advisory's two
// lines: the first pass's watch.
PieceWatch FirstPassWatch()
{
    PieceWatch watch;
    watch.Add(PieceMarker("-----BEGIN PGP MESSAGE"), PieceWatch::Where::AnyPiece);
    watch.Add(PieceMarker("-----BEGIN PGPKW"), PieceWatch::Where::LineStart);
    watch.Add(PieceMarker("=END PGPKW"), PieceWatch::Where::LineStart);
    return watch;
}

// Inputs with markers where a piece starts and where none does: at line
// starts, 255 and 510 bytes into a line, a byte before and after that, on
// the last line without a line feed, and across the edges of small blocks.
std::vector<Input> MarkedInputs()
{
    const std::string begin = "-----BEGIN PGP MESSAGE-----";
    const std::string advisory = "-----BEGIN PGPKW SIGNATURE ADVISORY-----";
    const std::string end = "=END PGPKW";
    const std::string x255(255, 'x');
    std::string dashes;
    for (int i = 0; i < 40; ++i)
        dashes += std::string(static_cast<std::size_t>(i * 7 % 300), '-') + begin + "\n";
    return {
        {"markers at line starts", "a\n" + begin + "\n" + advisory + "\r\n" + end + "\nb\n"},
        {"a marker 255 bytes into its line", x255 + begin + "\n"},
        {"an advisory 255 bytes into its line", x255 + advisory + "\n" + x255 + end + "\n"},
        {"markers a byte off the piece start",
         std::string(254, 'y') + begin + "\n" + std::string(256, 'z') + begin + "\n"},
        {"a marker 510 bytes into its line", x255 + x255 + begin + "\n"},
        {"a marker on the last line without a line feed", "text\n" + begin},
        {"a marker cut by the end of the data", "text\n-----BEGIN PGP MESS"},
        {"a marker in a line that ends at a cut", x255 + "\n" + begin + "\n"},
        {"dashes everywhere", dashes},
        {"only dashes", std::string(2000, '-')},
        {"a line feed in front of the first byte", "\n" + begin + "\n"},
        {"the first byte without the rest", std::string(600, '=') + "\n=" + "\n" + end},
    };
}

class PieceRunsTest : public PiecesTest {
protected:
    // Piece by piece, as Next gives them, each tried on the watch.
    std::vector<Seen> PieceByPiece(const std::string& bytes, const PieceWatch& watch, bool beginsLine)
    {
        test::WriteFile(Path(), bytes);
        StreamFile file;
        OpenStream(file, Path().c_str(), "rb", 4096, g_state.hostWindow);
        PieceReader reader(file.stream, file.descriptor, 4096);
        std::vector<Seen> seen;
        for (std::string_view piece; reader.Next(piece);) {
            seen.push_back({std::string(piece), watch.Picks(piece, beginsLine)});
            beginsLine = piece.ends_with('\n');
        }
        return seen;
    }

    // Through NextRun: each run cut into the pieces that it holds (by the line
    // read's rule), and each picked piece taken with Next.
    std::vector<Seen> ByRuns(const std::string& bytes, const PieceWatch& watch, bool beginsLine, std::size_t blockSize)
    {
        test::WriteFile(Path(), bytes);
        StreamFile file;
        OpenStream(file, Path().c_str(), "rb", 4096, g_state.hostWindow);
        PieceReader reader(file.stream, file.descriptor, blockSize);
        reader.TakeAsLineStart(beginsLine);
        std::vector<Seen> seen;
        std::string runs;
        for (;;) {
            std::string_view run;
            std::size_t picked = 99;
            PieceReader::RunEnd end = reader.NextRun(watch, run, picked);
            runs += run;
            if (end != PieceReader::RunEnd::Picked && end != PieceReader::RunEnd::More)
                break;
            if (end == PieceReader::RunEnd::More) {
                EXPECT_FALSE(run.empty()) << "a run that makes no progress";
                continue;
            }
            for (const std::string& piece : CutIntoPieces(runs))
                seen.push_back({piece, std::nullopt});
            runs.clear();
            std::string_view piece;
            EXPECT_TRUE(reader.Next(piece));
            seen.push_back({std::string(piece), picked});
            EXPECT_EQ(reader.Position(), static_cast<off_t>(Total(seen)));
        }
        EXPECT_FALSE(reader.Failed());
        for (const std::string& piece : CutIntoPieces(runs))
            seen.push_back({piece, std::nullopt});
        return seen;
    }

    // The line read's pieces of bytes that begin at a piece start.
    static Pieces CutIntoPieces(const std::string& bytes)
    {
        Pieces pieces;
        for (std::size_t at = 0; at < bytes.size();) {
            std::size_t lineFeed = bytes.find('\n', at);
            std::size_t length = std::min(
                {kLongestPiece, bytes.size() - at, lineFeed == std::string::npos ? bytes.size() : lineFeed - at + 1});
            pieces.push_back(bytes.substr(at, length));
            at += length;
        }
        return pieces;
    }

    static std::size_t Total(const std::vector<Seen>& seen)
    {
        std::size_t total = 0;
        for (const Seen& one : seen)
            total += one.piece.size();
        return total;
    }
};

// Runs hold the same pieces as Next gives one by one, and end in front of
// exactly the pieces that the watch picks, each with its marker's number,
// whatever the block size; a run never ends inside a piece.
TEST_F(PieceRunsTest, RunsEndInFrontOfExactlyThePickedPieces)
{
    PieceWatch endMarker;
    endMarker.Add(PieceMarker("-----END PGP"), PieceWatch::Where::AnyPiece);
    PieceWatch everyPiece;
    everyPiece.Add(PieceMarker("x"), PieceWatch::Where::LineStart);
    everyPiece.Add(PieceMarker(""), PieceWatch::Where::AnyPiece);
    PieceWatch distinctFirstBytes;
    distinctFirstBytes.Add(PieceMarker("x"), PieceWatch::Where::AnyPiece);
    distinctFirstBytes.Add(PieceMarker("y"), PieceWatch::Where::LineStart);
    distinctFirstBytes.Add(PieceMarker("-----BEGIN"), PieceWatch::Where::LineStart);
    distinctFirstBytes.Add(PieceMarker("="), PieceWatch::Where::AnyPiece);
    const std::pair<const char*, PieceWatch> watches[] = {
        {"first pass", FirstPassWatch()},
        {"end marker", endMarker},
        {"an empty marker", everyPiece},
        {"four first bytes", distinctFirstBytes},
    };
    std::vector<Input> inputs = TrickyInputs();
    for (const Input& input : MarkedInputs())
        inputs.push_back(input);
    for (const auto& [watchName, watch] : watches) {
        for (const Input& input : inputs) {
            for (bool beginsLine : {true, false}) {
                const std::vector<Seen> expected = PieceByPiece(input.bytes, watch, beginsLine);
                for (std::size_t blockSize : {std::size_t{1}, std::size_t{7}, std::size_t{256}, std::size_t{600},
                                              std::size_t{4096}, kPieceBlockSize}) {
                    SCOPED_TRACE(std::string(watchName) + ", " + input.name + ", block " + std::to_string(blockSize) +
                                 (beginsLine ? "" : ", not at a line start"));
                    EXPECT_EQ(ByRuns(input.bytes, watch, beginsLine, blockSize), expected);
                }
            }
        }
    }
}

// A watch tries its markers in the order of their adding, and a line-start
// marker only on a piece that begins a line.
TEST(PieceWatchTest, PicksTheFirstMarkerThatBeginsThePiece)
{
    PieceWatch watch = FirstPassWatch();
    EXPECT_EQ(watch.Picks("-----BEGIN PGP MESSAGE-----\n", true), 0u);
    EXPECT_EQ(watch.Picks("-----BEGIN PGP MESSAGE-----\n", false), 0u);
    EXPECT_EQ(watch.Picks("-----BEGIN PGPKW SIGNATURE ADVISORY-----\n", true), 1u);
    EXPECT_EQ(watch.Picks("-----BEGIN PGPKW SIGNATURE ADVISORY-----\n", false), std::nullopt);
    EXPECT_EQ(watch.Picks("=END PGPKW", true), 2u);
    EXPECT_EQ(watch.Picks("=END PGPK", true), std::nullopt);
    EXPECT_EQ(watch.Picks("text\n", true), std::nullopt);
    EXPECT_EQ(watch.FirstBytes(), "-=");
    EXPECT_FALSE(watch.EveryByteIsFirst());
}

// Started anywhere in the stream and ended after a few pieces, the reader
// leaves the stream right behind the last piece: a line read goes on from
// there.
TEST_F(PiecesTest, StreamGoesOnBehindTheLastPiece)
{
    const std::string bytes = "skip\nfirst\n" + std::string(300, 's') + "\nafter\nend";
    test::WriteFile(Path(), bytes);
    StreamFile file;
    OpenStream(file, Path().c_str(), "rb", 4096, g_state.hostWindow);
    char line[256];
    ASSERT_NE(std::fgets(line, sizeof line, file.stream), nullptr);  // the stream has read ahead
    {
        PieceReader reader(file.stream, file.descriptor, 64);
        std::string_view piece;
        ASSERT_TRUE(reader.Next(piece));
        EXPECT_EQ(piece, "first\n");
        ASSERT_TRUE(reader.Next(piece));
        EXPECT_EQ(piece, std::string(255, 's'));
        EXPECT_EQ(reader.Position(), static_cast<off_t>(5 + 6 + 255));
    }
    EXPECT_EQ(ftello(file.stream), static_cast<off_t>(5 + 6 + 255));
    ASSERT_NE(std::fgets(line, sizeof line, file.stream), nullptr);
    EXPECT_EQ(std::string(line), std::string(300 - 255, 's') + "\n");
    ASSERT_NE(std::fgets(line, sizeof line, file.stream), nullptr);
    EXPECT_STREQ(line, "after\n");
}

// Pieces, small and large, and a stream write between two flushes arrive in
// the order written, whatever the block size.
TEST_F(PiecesTest, WriterKeepsTheOrderOfEverythingWritten)
{
    for (std::size_t blockSize : {std::size_t{1}, std::size_t{300}, kPieceBlockSize}) {
        SCOPED_TRACE("block " + std::to_string(blockSize));
        std::string expected;
        {
            StreamFile file;
            OpenStream(file, Path().c_str(), "wb", 4096, g_state.hostWindow);
            PieceWriter writer(file.stream, blockSize);
            for (int i = 0; i < 2000; ++i) {
                std::string piece = std::to_string(i) + std::string(static_cast<std::size_t>(i % 255), 'w') + "\n";
                EXPECT_TRUE(writer.Write(piece));
                expected += piece;
            }
            EXPECT_TRUE(writer.Flush());
            StreamPrintf(file, "%s", "between\r\n");
            expected += "between\r\n";
            EXPECT_TRUE(writer.Write("last"));
            EXPECT_TRUE(writer.Flush());
            expected += "last";
        }
        EXPECT_EQ(test::ReadFile(Path()), expected);
    }
}

// A write that fails (the file may not grow past 1000 bytes) fails the
// writer for good: what follows is not written, and the stream tells of the
// error.
TEST_F(PiecesTest, WriterStopsAtTheFirstFailedWrite)
{
    StreamFile file;
    OpenStream(file, Path().c_str(), "wb", 4096, g_state.hostWindow);
    PieceWriter writer(file.stream, 300);
    test::FileSizeLimit limit(1000);
    const std::string piece(200, 'p');
    bool written = true;
    int pieces = 0;
    while (written && pieces < 100) {
        written = writer.Write(piece);
        ++pieces;
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(writer.Write("more"));
    EXPECT_FALSE(writer.Flush());
    EXPECT_TRUE(StreamFailed(file));
}

// A marker is found at the start of a piece only, whole, NUL bytes and all;
// an empty one begins every piece, as a comparison of no bytes has it.
TEST(PieceMarkerTest, BeginsOnlyWithTheWholeText)
{
    using namespace std::string_literals;
    struct Case {
        const char* marker;
        std::string piece;
        bool begins;
    } cases[] = {
        {"-----BEGIN PGP", "-----BEGIN PGP MESSAGE-----\r\n", true},
        {"-----BEGIN PGP", "-----BEGIN PGP", true},
        {"-----BEGIN PGP", "-----BEGIN PG", false},
        {"-----BEGIN PGP", "-----BEGIN PGX MESSAGE\n", false},
        {"-----BEGIN PGP", "------BEGIN PGP\n", false},
        {"-----BEGIN PGP", " -----BEGIN PGP\n", false},
        {"-----BEGIN PGP", "-----BEGIN\0PGP\n"s, false},
        {"-----BEGIN PGP", "", false},
        {"", "any line\n", true},
        {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.marker) + " / " + c.piece);
        EXPECT_EQ(PieceMarker(c.marker).Begins(c.piece), c.begins);
    }
}

}  // namespace
}  // namespace pgpkw
