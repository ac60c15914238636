// DECRYPT_FILE: the host's message with its first PGP block replaced by what
// PGP makes of it, and the signature advisory behind it. The text in front of
// the block and behind it is copied byte for byte; when PGP cannot decrypt,
// the message is written through unchanged.
//
// The copies go piece by piece, a piece being the bytes up to and including
// the next line feed, at most 255 of them. Pieces carry their length, so NUL
// bytes and a last line without a line feed are compared and copied like any
// other bytes. The disk is read and written in large blocks (pieces.h). A
// piece that begins a line and looks like a line of the signature advisory
// goes out dash-escaped, as do such lines of PGP's output.
//
// The result is 1 only when the output is whole: every write to it, the last
// flush included, succeeded.
#include "advisory.h"
#include "argcheck.h"
#include "pgpkw/exports.h"
#include "globals.h"
#include "helpers.h"
#include "hostpath.h"
#include "jobrunner.h"
#include "pgpcommands.h"
#include "pieces.h"
#include "report.h"
#include "samefile.h"
#include "scopedtemp.h"
#include "verdict.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace pgpkw {

namespace {

constexpr char kInputError[] = "I/O error on decryption input file!";
constexpr char kInvalidSignature[] = "Invalid PGP signature!";
constexpr char kNoCiphertext[] =
    "PGP could not find valid ciphertext to decrypt.\n(The message may have been corrupted.)";
constexpr unsigned kStreamBuffer = 4096;

struct Piece {
    std::string_view text;

    bool BeginsWith(const PieceMarker& marker) const { return marker.Begins(text); }
    // The piece behind this one begins a line.
    bool EndsLine() const { return text.ends_with('\n'); }
};

// The input of a pass and its pieces, read from the stream's position on.
struct PassInput {
    StreamFile& file;
    PieceReader pieces;

    explicit PassInput(StreamFile& input) : file(input), pieces(input.stream, input.descriptor) {}
};

// The output of a pass; its pieces are gathered and written in blocks.
struct PassOutput {
    StreamFile& file;
    PieceWriter pieces;
    const AdvisoryMarkers advisory;

    explicit PassOutput(StreamFile& output) : file(output), pieces(output.stream) {}
};

// Reads the next piece of the input. False at the end of the file and on a
// read error; a read error has been shown then.
bool ReadPiece(PassInput& input, Piece& piece)
{
    if (input.pieces.Next(piece.text))
        return true;
    if (input.pieces.Failed())
        WarnFileError(input.file.path, input.pieces.Error());
    return false;
}

// Writes a piece to the output while it is open. A failed write is shown and
// closes the output, so that nothing more is written. The write may only
// reach the disk with a later one; its failure shows then.
bool WritePiece(PassOutput& output, const Piece& piece)
{
    if (!output.file.stream)
        return false;
    if (output.pieces.Write(piece.text))
        return true;
    WarnFileError(output.file.path);
    CloseStream(output.file);
    return false;
}

// Hands the gathered pieces to the output stream, before the stream is used
// otherwise; a failed write is shown and closes the output as in WritePiece.
bool FlushPieces(PassOutput& output)
{
    if (!output.file.stream)
        return false;
    if (output.pieces.Flush())
        return true;
    WarnFileError(output.file.path);
    CloseStream(output.file);
    return false;
}

// Writes a piece of the text around the block: dash-escaped when it begins
// a line and looks like an advisory line. False when the output has failed.
bool WriteTextPiece(PassOutput& output, const Piece& piece, bool beginsLine)
{
    if (beginsLine && output.advisory.Begin(piece.text) &&
        !WritePiece(output, {std::string_view(kAdvisoryEscape, kAdvisoryEscapeLength)}))
        return false;
    return WritePiece(output, piece);
}

// Flushes the output, last of all before it is closed with its scope; a
// write error that the buffer held back until now is shown like any other.
// False when the output has failed, now or before.
bool FinishOutput(PassOutput& output)
{
    if (!FlushPieces(output))
        return false;
    StreamFile& file = output.file;
    bool whole = std::fflush(file.stream) == 0 && !std::ferror(file.stream);
    if (!whole)
        WarnFileError(file.path);
    return whole;
}

// What the first pass leaves for the rest of the operation.
struct Prefix {
    off_t inputLength = 0;
    off_t resume = 0;  // input position behind the start-marker line, or its end
    off_t length = 0;  // bytes written to the output
    bool markerRead = false;
    // The start-marker line, read but not written.
    char markerBytes[kLongestPiece] = {};
    std::size_t markerLength = 0;

    Piece Marker() const { return {std::string_view(markerBytes, markerLength)}; }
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
    PassInput inputPieces(input);
    PassOutput outputPieces(output);
    const PieceMarker begin(g_state.settings.beginPgp);
    Piece piece;
    bool beginsLine = true;
    while (ReadPiece(inputPieces, piece)) {
        if (piece.BeginsWith(begin)) {
            prefix.markerRead = true;
            prefix.markerLength = piece.text.copy(prefix.markerBytes, sizeof prefix.markerBytes);
            break;
        }
        // Without the output there is no prefix length to go on with.
        if (!WriteTextPiece(outputPieces, piece, beginsLine))
            return false;
        beginsLine = piece.EndsLine();
        Yield();
    }
    if (StreamFailed(input) || inputPieces.pieces.Failed()) {
        // The output keeps what was copied before the error; whether that
        // last write succeeds is not looked at any more.
        outputPieces.pieces.Flush();
        MessageBox(g_state.hostWindow, kInputError, kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!FlushPieces(outputPieces))
        return false;
    if (std::fflush(output.stream) != 0) {
        WarnFileError(output.path);
        return false;
    }
    prefix.resume = inputPieces.pieces.Position();
    prefix.length = StreamPosition(output);
    return prefix.length >= 0;
}

// The launcher leaves PGP's status in the DOS form: the exit code in the low
// byte, and in the high byte how PGP ended, 0 when it ended by itself.
// Negative statuses are the job runner's own: PGP did not run, or the
// launcher left no status.
bool EndedByItself(int status)
{
    return status >= 0 && (status & 0xFF00) == 0;
}

// PGP's output is taken when PGP succeeded, or when it ended by itself with a
// signature verdict after writing something other than its own input: a
// signature that could not be checked. Anything else, tampered ciphertext and
// messages lost to a full disk among it, is a failed decryption; so is an
// output that something cut to less than the prefix during the run, and any
// run whose messages say that the text was altered (a PGP that then ends as
// after a signature it could not check).
bool OutputAccepted(int status, off_t added, off_t inputLength, const FoundVerdict& found)
{
    if (added < 0 || found.altered)
        return false;
    if (status == 0)
        return true;
    return EndedByItself(status) && found.verdict != kVerdictNone && added != 0 && added != inputLength;
}

// PGP wrote back exactly as many bytes as it read: it found no ciphertext and
// passed its input through. Its messages are replaced by a plain explanation.
void ExplainPassThrough(const char* capturePath)
{
    StreamFile text;
    OpenTempStream(text, capturePath, "w", 512);
    if (text.stream)
        StreamPrintf(text, "%s", kNoCiphertext);
}

// A failed decryption: whatever PGP added goes and the report is shown; the
// caller writes the start-marker line back, so that the second pass makes
// the output a copy of the input. False when the output cannot be made whole.
bool FailDecryption(StreamFile& output, const Prefix& prefix, off_t added, const char* capturePath)
{
    if (added == prefix.inputLength)
        ExplainPassThrough(capturePath);
    // An output shorter than the prefix lost bytes that no longer exist in it.
    bool whole = added >= 0;
    if (whole && added > 0) {
        std::fflush(output.stream);
        if (::ftruncate(output.descriptor, prefix.length) != 0) {
            WarnFileError(output.path);
            whole = false;
        }
    }
    if (whole && !SeekStream(output, prefix.length, SEEK_SET))
        whole = false;
    ShowReport(kDecryptionFailed, capturePath, g_state.hostWindow);
    if (!whole)
        CloseStream(output);
    return whole;
}

// The three advisory lines behind PGP's output, for every verdict but none.
// False when the write failed (shown then).
bool WriteAdvisory(StreamFile& output, int verdict, const char* verdictLine)
{
    if (verdict == kVerdictNone)
        return true;
    StreamPrintf(output, "%s\r\n%s\r\n%s\r\n", g_state.settings.beginPgpAdvise, verdictLine,
                 g_state.settings.endPgpAdvise);
    if (!StreamFailed(output))
        return true;
    WarnFileError(output.path);
    CloseStream(output);
    return false;
}

// Reads the input on through the first piece that begins with the end marker.
// The same pieces as the passes, so that an end-marker line without a line
// feed at the very end of the message is found as the passes would find it.
// False at the end of the file or on a read error (shown then).
bool SkipPastEndMarker(PassInput& input)
{
    const PieceMarker end(g_state.settings.endPgp);
    Piece piece;
    while (ReadPiece(input, piece)) {
        if (piece.BeginsWith(end))
            return true;
        Yield();
    }
    return false;
}

// The second pass: everything from the input's position on goes to the output.
// False when a write failed (the pass reads on, writing nothing more) or a
// read failed (shown).
bool CopyRest(PassInput& input, PassOutput& output, bool beginsLine)
{
    bool whole = output.file.stream != nullptr;
    Piece piece;
    while (ReadPiece(input, piece)) {
        if (output.file.stream != nullptr && !WriteTextPiece(output, piece, beginsLine))
            whole = false;
        beginsLine = piece.EndsLine();
        Yield();
    }
    return whole && !input.pieces.Failed();
}

// Takes PGP's output: its advisory-like lines escaped, the verdict's sound
// and report, the advisory. False when the output has failed.
bool TakePgpOutput(StreamFile& output, const Prefix& prefix, off_t outputEnd, const FoundVerdict& found,
                   const char* capturePath)
{
    if (int error = EscapeAdvisoryLines(output.descriptor, prefix.length, outputEnd)) {
        WarnFileError(output.path, error);
        CloseStream(output);
        return false;
    }
    if (!SeekStream(output, 0, SEEK_END)) {
        CloseStream(output);
        return false;
    }
    SoundVerdict(found.verdict);
    if (found.verdict == kVerdictBad)
        ShowReport(kInvalidSignature, capturePath, g_state.hostWindow);
    return WriteAdvisory(output, found.verdict, found.line);
}

}  // namespace

}  // namespace pgpkw

using namespace pgpkw;

std::int16_t DECRYPT_FILE(LPCSTR hostInput, LPCSTR hostOutput, LPCSTR passphrase)
{
    if (!AcceptTexts({{"Input file name", hostInput, TextRule::Path},
                      {"Output file name", hostOutput, TextRule::Path},
                      PgpPathText(),
                      TempDirectoryText()},
                     g_state.hostWindow))
        return 0;
    std::string wholeInput;
    std::string wholeOutput;
    if (!WholeHostPath(hostInput, wholeInput) || !WholeHostPath(hostOutput, wholeOutput))
        return 0;
    const char* inputPath = wholeInput.c_str();
    const char* outputPath = wholeOutput.c_str();
    if (RefuseOutputOnInput(inputPath, outputPath))
        return 0;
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
    // Positions that cannot be set or told fail as reads and writes do.
    if (!SeekStream(input, prefix.resume, SEEK_SET) || !SeekStream(output, 0, SEEK_END))
        return 0;
    off_t outputEnd = StreamPosition(output);
    if (outputEnd < 0)
        return 0;
    off_t added = outputEnd - prefix.length;

    PassInput inputPieces(input);
    PassOutput outputPieces(output);

    FoundVerdict found = FindVerdict(capture.Path());
    bool whole;
    bool restBeginsLine;
    if (!OutputAccepted(status, added, prefix.inputLength, found)) {
        whole = FailDecryption(output, prefix, added, capture.Path());
        if (whole && prefix.markerRead)
            whole = WritePiece(outputPieces, prefix.Marker());
        restBeginsLine = !prefix.markerRead || prefix.Marker().EndsLine();
    } else {
        whole = TakePgpOutput(output, prefix, outputEnd, found, capture.Path());
        if (!SkipPastEndMarker(inputPieces)) {
            FinishOutput(outputPieces);
            return 0;
        }
        // Behind the advisory, or behind PGP's output: taken as a line start
        // either way, so that no advisory-like line slips through.
        restBeginsLine = true;
    }

    whole = CopyRest(inputPieces, outputPieces, restBeginsLine) && whole;
    whole = FinishOutput(outputPieces) && whole;
    return whole ? 1 : 0;
}
