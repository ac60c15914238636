// DECRYPT_FILE: the host's message with its first PGP block replaced by what
// PGP makes of it, and the signature advisory behind it. The text in front of
// the block and behind it is copied byte for byte; when PGP cannot decrypt,
// the message is written through unchanged.
//
// The copies go piece by piece, a piece being the bytes up to and including
// the next line feed, at most 255 of them. Pieces carry their length, so NUL
// bytes and a last line without a line feed are compared and copied like any
// other bytes.
#include "pgpkw/exports.h"
#include "globals.h"
#include "helpers.h"
#include "jobrunner.h"
#include "pgpcommands.h"
#include "report.h"
#include "scopedtemp.h"
#include "verdict.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace pgpkw {

namespace {

constexpr char kInputError[] = "I/O error on decryption input file!";
constexpr char kDecryptionFailed[] = "Decryption failed!";
constexpr char kInvalidSignature[] = "Invalid PGP signature!";
constexpr char kNoCiphertext[] =
    "PGP could not find valid ciphertext to decrypt.\n(The message may have been corrupted.)";
constexpr unsigned kStreamBuffer = 4096;

struct Piece {
    char bytes[256];
    std::size_t length = 0;

    bool BeginsWith(const char* marker) const
    {
        std::size_t markerLength = std::strlen(marker);
        return length >= markerLength && std::memcmp(bytes, marker, markerLength) == 0;
    }
};

// Reads the next piece of the input. False at the end of the file and on a
// read error; a read error has been shown then.
bool ReadPiece(StreamFile& input, Piece& piece)
{
    // fgets stops behind a line feed or at a full buffer and terminates what
    // it read. With the buffer filled with non-zero bytes first, the last NUL
    // in it is that terminator, whatever NUL bytes the piece itself holds.
    std::memset(piece.bytes, '\n', sizeof piece.bytes);
    bool got = std::fgets(piece.bytes, sizeof piece.bytes, input.stream) != nullptr;
    piece.length = 0;
    if (got) {
        const void* end = ::memrchr(piece.bytes, '\0', sizeof piece.bytes);
        piece.length = static_cast<std::size_t>(static_cast<const char*>(end) - piece.bytes);
    }
    if (std::ferror(input.stream)) {
        WarnFileError(input.path);
        return false;
    }
    return piece.length != 0;
}

// Writes a piece to the output while it is open. A failed write is shown and
// closes the output, so that nothing more is written.
bool WritePiece(StreamFile& output, const Piece& piece)
{
    if (!output.stream)
        return false;
    if (std::fwrite(piece.bytes, 1, piece.length, output.stream) == piece.length && !std::ferror(output.stream))
        return true;
    WarnFileError(output.path);
    CloseStream(output);
    return false;
}

// Flushes and closes the output; a write error that the buffer held back
// until now is shown like any other.
void CloseOutput(StreamFile& output)
{
    if (output.stream && (std::fflush(output.stream) != 0 || std::ferror(output.stream)))
        WarnFileError(output.path);
    CloseStream(output);
}

// What the first pass leaves for the rest of the operation.
struct Prefix {
    off_t inputLength = 0;
    off_t resume = 0;  // input position behind the start-marker line, or its end
    off_t length = 0;  // bytes written to the output
    bool markerRead = false;
    Piece marker;  // the start-marker line, read but not written
};

// Copies the input's bytes in front of the start-marker line to the output.
// False, after the boxes, when a read or a write failed.
bool CopyPrefix(const char* inputPath, const char* outputPath, Prefix& prefix)
{
    StreamFile input;
    StreamFile output;
    OpenStream(input, inputPath, "rb", kStreamBuffer);
    OpenStream(output, outputPath, "wb", kStreamBuffer);
    if (StreamFailed(input) || StreamFailed(output))
        return false;

    prefix.inputLength = std::max<off_t>(StreamFileLength(input), 0);
    Piece& piece = prefix.marker;
    while (ReadPiece(input, piece)) {
        if (piece.BeginsWith(g_state.settings.beginPgp)) {
            prefix.markerRead = true;
            break;
        }
        // Without the output there is no prefix length to go on with.
        if (!WritePiece(output, piece))
            return false;
        Yield();
    }
    if (StreamFailed(input)) {
        MessageBox(g_state.hostWindow, kInputError, kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (std::fflush(output.stream) != 0) {
        WarnFileError(output.path);
        return false;
    }
    prefix.resume = ftello(input.stream);
    prefix.length = ftello(output.stream);
    return true;
}

// PGP wrote back exactly as many bytes as it read: it found no ciphertext and
// passed its input through. Its messages are replaced by a plain explanation,
// and the output is cut back to the prefix.
void TakeBackPassThrough(StreamFile& output, const Prefix& prefix, const char* capturePath)
{
    StreamFile text;
    OpenStream(text, capturePath, "w", 512);
    if (text.stream)
        StreamPrintf(text, "%s", kNoCiphertext);
    fseeko(output.stream, prefix.length, SEEK_SET);
    std::fflush(output.stream);
    // Whether the cut succeeded is not looked at.
    [[maybe_unused]] int cut = ::ftruncate(output.descriptor, prefix.length);
    CloseStream(text);
}

// The three advisory lines behind PGP's output, for every verdict but none.
void WriteAdvisory(StreamFile& output, int verdict, const char* verdictLine)
{
    if (verdict == kVerdictNone)
        return;
    StreamPrintf(output, "%s\r\n%s\r\n%s\r\n", g_state.settings.beginPgpAdvise, verdictLine,
                 g_state.settings.endPgpAdvise);
}

// Reads the input on through the first piece that begins with the end marker.
// The same pieces as the passes, so that an end-marker line without a line
// feed at the very end of the message is found as the passes would find it.
// False at the end of the file or on a read error (shown then).
bool SkipPastEndMarker(StreamFile& input)
{
    Piece piece;
    while (ReadPiece(input, piece)) {
        if (piece.BeginsWith(g_state.settings.endPgp))
            return true;
        Yield();
    }
    return false;
}

// The second pass: everything from the input's position on goes to the output.
void CopyRest(StreamFile& input, StreamFile& output)
{
    Piece piece;
    while (ReadPiece(input, piece)) {
        WritePiece(output, piece);
        Yield();
    }
}

}  // namespace

}  // namespace pgpkw

using namespace pgpkw;

std::int16_t DECRYPT_FILE(LPCSTR inputPath, LPCSTR outputPath, LPCSTR passphrase)
{
    Prefix prefix;
    if (!CopyPrefix(inputPath, outputPath, prefix))
        return 0;

    // Both streams are closed: PGP reads the whole input, prefix included, and
    // its output is appended behind the prefix.
    ScopedTempFile capture;
    std::int16_t status =
        RunJob(pgp::kShowMinNoActive, pgp::kFilter, inputPath, outputPath, "", passphrase, capture.Path());

    StreamFile input;
    StreamFile output;
    OpenStream(input, inputPath, "rb", kStreamBuffer);
    OpenStream(output, outputPath, "r+b", kStreamBuffer);
    if (StreamFailed(input) || StreamFailed(output))
        return 0;
    fseeko(input.stream, prefix.resume, SEEK_SET);
    fseeko(output.stream, 0, SEEK_END);
    off_t added = ftello(output.stream) - prefix.length;

    bool accepted = status == 0 || (added != 0 && added != prefix.inputLength);
    if (!accepted) {
        if (added == prefix.inputLength)
            TakeBackPassThrough(output, prefix, capture.Path());
        ShowReport(kDecryptionFailed, capture.Path(), g_state.hostWindow);
        // The output becomes a copy of the input.
        if (prefix.markerRead)
            WritePiece(output, prefix.marker);
    } else {
        char verdictLine[kVerdictLineSize];
        int verdict = ScanVerdict(capture.Path(), verdictLine);
        if (verdict == kVerdictBad)
            ShowReport(kInvalidSignature, capture.Path(), g_state.hostWindow);
        WriteAdvisory(output, verdict, verdictLine);
        if (!SkipPastEndMarker(input)) {
            CloseOutput(output);
            return 0;
        }
    }

    CopyRest(input, output);
    CloseOutput(output);
    return 1;
}
