// Streams: DOS text mode both ways, buffer sizes, the open-failure warning,
// and the marker search.
#include "files/fileerror.h"
#include "files/stream.h"
#include "files/marker.h"
#include "library/support/library_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace pgpkw {
namespace {

// Compares what passes through a StreamFile with the raw bytes on disk, writing through one side
// and reading through the other. TextModeReading() is a separate model of text-mode reading, used
// where the input is too long to spell out the result. The tests use stdio calls on the opened
// stream directly, so translation, buffering and the end at Ctrl-Z have to hold beneath those
// calls too. The marker tests build on the same fixture and read on after a search to see where it
// left the stream.
class StreamTest : public test::LibraryFixture {
protected:
    std::string Path(const char* name) { return WorkDir() + "/" + name; }

    std::string ReadAll(const std::string& path, const char* mode, unsigned bufferSize = 512)
    {
        // The failure check comes before the first read because a failed open leaves no stream to
        // read from. The checks after the loop tell a true end of data from a read error, since
        // fgetc returns EOF for both.
        StreamFile file;
        OpenStream(file, path.c_str(), mode, bufferSize, g_state.hostWindow);
        EXPECT_FALSE(StreamFailed(file));
        std::string text;
        // The int keeps a 0xFF byte distinct from EOF; in a char the two could be confused and the
        // reading would stop early.
        for (int c; (c = std::fgetc(file.stream)) != EOF;)
            text += static_cast<char>(c);
        EXPECT_TRUE(StreamAtEnd(file));
        EXPECT_FALSE(StreamFailed(file));
        return text;
    }

    static off_t SizeOnDisk(const std::string& path)
    {
        struct stat status;
        // A failed stat gives -1, so a missing file cannot pass for an empty one.
        return ::stat(path.c_str(), &status) == 0 ? status.st_size : -1;
    }
};

// What DOS text mode delivers for the bytes on disk.
std::string TextModeReading(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1a')
            break;
        // Only a CR directly before an LF is dropped, and the LF is added in the next round. For
        // CR CR LF the first CR is followed by a CR and stays, so CR LF comes out.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        out += bytes[i];
    }
    return out;
}

TEST_F(StreamTest, WritingTextModeStoresCrLf)
{
    struct Case {
        const char* mode;
        const char* written;
        const char* onDisk;
    };
    // Without a b in the mode each LF written gains a CR, whatever stands before it; with a b the
    // bytes go out as given.
    const Case cases[] = {
        {"w", "a\nb\n", "a\r\nb\r\n"},       {"wt", "\n\n", "\r\n\r\n"},
        {"w", "no line end", "no line end"}, {"w", "cr\r\n", "cr\r\r\n"},  // a CR written stays, the LF gets its own
        {"wb", "a\nb\n", "a\nb\n"},          {"w+b", "a\r\n", "a\r\n"},
    };
    for (const Case& row : cases) {
        const std::string path = Path("out");
        {
            StreamFile file;
            OpenStream(file, path.c_str(), row.mode, 512, g_state.hostWindow);
            ASSERT_FALSE(StreamFailed(file)) << row.mode;
            EXPECT_GE(StreamPrintf(file, "%s", row.written), 0);
            // The written text may still sit in the buffer, so the stream has to be closed before
            // the file is compared.
            CloseStream(file);
            EXPECT_EQ(file.stream, nullptr);
        }
        EXPECT_EQ(test::ReadFile(path), row.onDisk) << row.mode << " " << row.written;
    }
}

TEST_F(StreamTest, AppendingTextModeKeepsWhatIsThere)
{
    const std::string path = Path("append");
    test::WriteFile(path, "x\r\n");
    StreamFile file;
    OpenStream(file, path.c_str(), "a", 512, g_state.hostWindow);
    StreamPrintf(file, "y\n");
    CloseStream(file);
    // The three bytes already there are neither translated again nor overwritten; only the new LF
    // gets its CR.
    EXPECT_EQ(test::ReadFile(path), "x\r\ny\r\n");
}

TEST_F(StreamTest, ReadingTextModeDeliversLfAndStopsAtCtrlZ)
{
    struct Case {
        const char* name;
        std::string onDisk;
        std::string text;
    };
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\nb\n"},
        {"LF alone stays", "a\nb", "a\nb"},
        {"CR alone stays", "a\rb", "a\rb"},
        {"CR CR LF", "a\r\r\nb", "a\r\nb"},
        {"Ctrl-Z ends the data", std::string("ab\x1a") + "cd\r\n", "ab"},
        {"Ctrl-Z first",
         "\x1a"
         "abc",
         ""},
        {"CR at the very end", "ab\r", "ab\r"},
    };
    for (const Case& row : cases) {
        const std::string path = Path("in");
        test::WriteFile(path, row.onDisk);
        EXPECT_EQ(ReadAll(path, "r"), row.text) << row.name;
        // The same bytes read in binary must come back whole, including the Ctrl-Z and what
        // follows it.
        EXPECT_EQ(ReadAll(path, "rb"), row.onDisk) << row.name << " (binary)";
    }
}

// CR LF pairs split between two reads, with buffers from one byte on.
TEST_F(StreamTest, ReadingTextModeAcrossBufferBoundaries)
{
    // The generator's sequence is fixed by the C++ standard, so this seed gives the same bytes on
    // every run and a failure can be repeated.
    std::mt19937 random(1994);
    // CR is listed twice, so pairs, lone CRs and runs of CRs turn up often enough to fall on many
    // buffer edges.
    const char alphabet[] = {'a', '\r', '\n', '\r', 'b'};
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += alphabet[random() % sizeof alphabet];
    // The literal is split because the a of the next word is a hex digit and would otherwise be
    // read as part of the escape.
    bytes += "\r\n\x1a"
             "after";
    const std::string path = Path("mixed");
    test::WriteFile(path, bytes);
    // With a one-byte buffer no CR ever shares a buffer with the LF behind it, so whether to drop
    // it depends on the next read.
    for (unsigned size : {1u, 2u, 3u, 512u, 4096u})
        EXPECT_EQ(ReadAll(path, "r", size), TextModeReading(bytes)) << "buffer " << size;

    // The CR at offset 511 ends the first block of 512 and its LF opens the second. The later CR
    // stands at offset 1024, the start of the third block, and must stay because a z follows it.
    std::string boundary = std::string(511, 'x') + "\r\n" + "y" + std::string(510, 'x') + "\rz";
    test::WriteFile(path, boundary);
    EXPECT_EQ(ReadAll(path, "r", 512), TextModeReading(boundary));
}

TEST_F(StreamTest, BufferIsTheSizeAsked)
{
    for (unsigned size : {512u, 4096u}) {
        const std::string path = Path("buffered");
        StreamFile file;
        OpenStream(file, path.c_str(), "wb", size, g_state.hostWindow);
        // Binary mode keeps the count exact: 512 bytes fill the buffer without reaching the disk,
        // and the 513th pushes them out. Closing then writes the one byte that is left.
        for (unsigned i = 0; i < size; ++i)
            std::fputc('x', file.stream);
        EXPECT_EQ(SizeOnDisk(path), 0) << "a full buffer of " << size << " is not written yet";
        std::fputc('y', file.stream);
        EXPECT_EQ(SizeOnDisk(path), static_cast<off_t>(size)) << "buffer " << size;
        CloseStream(file);
        EXPECT_EQ(SizeOnDisk(path), static_cast<off_t>(size) + 1);
    }
}

TEST_F(StreamTest, OpenFailureWarnsWithPathAndSystemMessage)
{
    const std::string missing = Path("missing");
    const std::string underFile = Path("file") + "/sub";
    // A plain file in the place of a folder is what makes the path beneath it fail with a
    // different error from a missing file.
    test::WriteFile(Path("file"), "");
    struct Case {
        std::string path;
        const char* mode;
        std::string text;
    };
    // With an empty path the message is the system text alone, without a leading colon. An unknown
    // mode is reported the same way as a file error.
    const Case cases[] = {
        {missing, "r", missing + ": No such file or directory\n"},
        {missing, "rb", missing + ": No such file or directory\n"},
        {underFile, "w", underFile + ": Not a directory\n"},
        {WorkDir(), "w", WorkDir() + ": Is a directory\n"},
        {"", "r", "No such file or directory\n"},
        {Path("file"), "q", Path("file") + ": Invalid argument\n"},
    };
    for (const Case& row : cases) {
        win16::ClearUiRecords();
        StreamFile file;
        OpenStream(file, row.path.c_str(), row.mode, 512, g_state.hostWindow);
        EXPECT_EQ(file.stream, nullptr);
        // The path is kept even though nothing was opened.
        EXPECT_EQ(std::string(file.path), row.path);
        EXPECT_TRUE(StreamFailed(file));
        EXPECT_TRUE(StreamAtEnd(file));
        // Every call here has to cope with the missing stream, and none of them may add a second
        // box to the one from opening.
        EXPECT_LT(StreamPrintf(file, "x"), 0);
        CloseStream(file);  // without a stream: nothing happens
        test::ExpectBoxes({{HostWindow(), row.text, "PGP Interface", 0x30}});
    }
}

TEST_F(StreamTest, WarnFileErrorTexts)
{
    // The path is shown as it was passed, backslashes included, and the error number is an
    // argument, so the text does not depend on errno at the time of the call.
    WarnFileError(g_state.hostWindow, "C:\\TEMP\\KW000615", EACCES);
    WarnFileError(g_state.hostWindow, "", ENOSPC);
    WarnFileError(g_state.hostWindow, "/x", EMFILE);
    test::ExpectBoxes({
        {HostWindow(), "C:\\TEMP\\KW000615: Permission denied\n", "PGP Interface", 0x30},
        {HostWindow(), "No space left on device\n", "PGP Interface", 0x30},
        {HostWindow(), "/x: Too many open files\n", "PGP Interface", 0x30},
    });
}

// The search matches the start of a line, so the marker can stop before the closing dashes; the
// table's block line continues with them.
constexpr char kMarker[] = "-----BEGIN PGP MESSAGE";

class SkipToMarkerTest : public StreamTest {
protected:
    struct Outcome {
        MarkerSearch result;
        std::string rest;  // what the stream delivers afterwards
    };

    // Binary mode is the default so that the rest can be compared byte for byte with the content
    // written.
    Outcome Skip(const std::string& content, int keepPosition, const char* marker = kMarker, const char* mode = "rb")
    {
        const std::string path = Path("message");
        test::WriteFile(path, content);
        StreamFile file;
        OpenStream(file, path.c_str(), mode, 4096, g_state.hostWindow);
        // The search runs first and the loop then drains the stream, so rest records the position
        // the search left behind.
        Outcome outcome{SkipToMarker(file, marker, keepPosition, g_state.hostWindow), ""};
        for (int c; (c = std::fgetc(file.stream)) != EOF;)
            outcome.rest += static_cast<char>(c);
        return outcome;
    }
};

TEST_F(SkipToMarkerTest, Table)
{
    const std::string block = std::string(kMarker) + "-----\nbody\n";
    // Long lines are examined in pieces of 79 bytes, each compared from its start. After 79 filler
    // bytes the marker opens a new piece and is found; after 78 its first dash falls into the
    // filler's piece and it is missed.
    const std::string piece(79, 'x');
    struct Case {
        const char* name;
        std::string content;
        // Zero returns to the start of the marker line; any other value leaves the stream behind
        // that line.
        int keepPosition;
        MarkerSearch result;
        std::string rest;
    };
    const Case cases[] = {
        {"back to the marker line", "head\n" + block, 0, MarkerSearch::Found, block},
        {"behind the marker line", "head\n" + block, 1, MarkerSearch::Found, "body\n"},
        {"flag not 0 or 1", "head\n" + block, 7, MarkerSearch::Found, "body\n"},
        {"first line", block, 0, MarkerSearch::Found, block},
        {"CR LF lines, back", "a\r\n" + std::string(kMarker) + "\r\nb\r\n", 0, MarkerSearch::Found,
         std::string(kMarker) + "\r\nb\r\n"},
        {"absent", "a\nb\n", 0, MarkerSearch::NotFound, ""},
        {"empty file", "", 0, MarkerSearch::NotFound, ""},
        {"last line without line end", "a\n" + std::string(kMarker), 0, MarkerSearch::NotFound, ""},
        {"last line with line end", "a\n" + std::string(kMarker) + "\n", 1, MarkerSearch::Found, ""},
        {"marker later in a line", "x" + std::string(kMarker) + "\n", 0, MarkerSearch::NotFound, ""},
        {"a 79-byte piece then the marker", piece + std::string(kMarker) + "\nz\n", 0, MarkerSearch::Found,
         std::string(kMarker) + "\nz\n"},
        {"marker split between pieces", std::string(78, 'x') + std::string(kMarker) + "\nz\n", 0,
         MarkerSearch::NotFound, ""},
        {"NUL inside the marker line", std::string(kMarker) + std::string("\0tail\n", 6), 0, MarkerSearch::Found,
         std::string(kMarker) + std::string("\0tail\n", 6)},
    };
    for (const Case& row : cases) {
        Outcome outcome = Skip(row.content, row.keepPosition);
        EXPECT_EQ(outcome.result, row.result) << row.name;
        EXPECT_EQ(outcome.rest, row.rest) << row.name;
    }
    // A marker that is absent is a normal result, so none of the rows may warn.
    test::ExpectBoxes({});
}

TEST_F(SkipToMarkerTest, TextModeLinesEndAtCtrlZ)
{
    Outcome behind = Skip("a\r\nMARK\r\nb\r\n", 1, "MARK", "r");
    EXPECT_EQ(behind.result, MarkerSearch::Found);
    EXPECT_EQ(behind.rest, "b\n");
    // The marker is on disk, but it lies behind the Ctrl-Z and so outside the data in text mode.
    Outcome hidden = Skip("a\r\n\x1aMARK\r\n", 1, "MARK", "r");
    EXPECT_EQ(hidden.result, MarkerSearch::NotFound);
}

// The search asks for the position line by line; the end of the data at a
// Ctrl-Z must hold across that, also when the file goes on for many buffers.
TEST_F(SkipToMarkerTest, TextModeEndAtCtrlZHoldsAcrossPositionQueries)
{
    std::string filler;
    // At least 12288 bytes, three of the stream's 4096-byte buffers, separate the Ctrl-Z from the
    // marker. Reading on past the end would therefore have to refill several times before it found
    // the marker.
    while (filler.size() < 3 * 4096)
        filler += "junk line\r\n";
    Outcome hidden = Skip("a\r\nb\r\n\x1a" + filler + "MARK\r\nafter\r\n", 1, "MARK", "r");
    EXPECT_EQ(hidden.result, MarkerSearch::NotFound);
    EXPECT_EQ(hidden.rest, "");

    const std::string path = Path("ctrlz");
    test::WriteFile(path, "line\r\n\x1a" + filler);
    StreamFile file;
    OpenStream(file, path.c_str(), "r", 16, g_state.hostWindow);
    char line[32];
    ASSERT_NE(std::fgets(line, sizeof line, file.stream), nullptr);
    EXPECT_STREQ(line, "line\n");
    off_t position = ftello(file.stream);
    EXPECT_EQ(std::fgets(line, sizeof line, file.stream), nullptr) << line;
    // The failed read must not move the position past the Ctrl-Z, or a later seek to the reported
    // place would land in the hidden bytes.
    EXPECT_EQ(ftello(file.stream), position);
    // Real positioning still leaves the end behind.
    ASSERT_EQ(fseeko(file.stream, 0, SEEK_SET), 0);
    ASSERT_NE(std::fgets(line, sizeof line, file.stream), nullptr);
    EXPECT_STREQ(line, "line\n");
}

TEST_F(SkipToMarkerTest, ReadErrorWarnsOnce)
{
    // A directory opens for reading on this system, and every read fails.
    StreamFile file;
    OpenStream(file, WorkDir().c_str(), "rb", 4096, g_state.hostWindow);
    ASSERT_FALSE(StreamFailed(file));
    // A read error gives the same result as an absent marker; only the warning tells the two
    // apart.
    EXPECT_EQ(SkipToMarker(file, kMarker, 0, g_state.hostWindow), MarkerSearch::NotFound);
    test::ExpectBoxes({{HostWindow(), WorkDir() + ": Is a directory\n", "PGP Interface", 0x30}});
}

}  // namespace
}  // namespace pgpkw
