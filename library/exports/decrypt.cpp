// DECRYPT_FILE: the host's message with its first PGP block replaced by what
// PGP makes of it, and the signature advisory behind it. The text in front of
// the block and behind it is copied byte for byte; when PGP cannot decrypt,
// the message is written through unchanged.
//
// PGP is given the first block alone, from its start-marker line through its
// end-marker line (or to the end of the message without one), in a temp file
// of the library's own: its verdict is about that block and nothing else,
// neither a signed text in front of it nor a second block behind it. A
// message without a block runs no PGP and is a failed decryption. What PGP
// writes stands on lines of its own: a line end goes in front of it when the
// text in front of the block ends inside a line (a marker found 255 bytes
// into a line), and behind it when it ends inside a line and the advisory or
// more text follows, so that no text from outside the block joins a line of
// PGP's output, and the advisory stands right behind what PGP verified.
//
// The copies go piece by piece, a piece being the bytes up to and including
// the next line feed, at most 255 of them: markers are looked for at the
// start of a piece. Pieces carry their length, so NUL bytes and a last line
// without a line feed are compared and copied like any other bytes. The disk
// is read and written in large blocks, and the pieces that need no look go
// through in runs (pieces.h). A piece that begins a line and looks like a
// line of the signature advisory goes out dash-escaped, as do such lines of
// PGP's output.
//
// The result is 1 only when the output is whole: every write to it, the last
// flush included, succeeded.
#include "exports/context.h"
#include "exports/globals.h"
#include "exports/streamwarn.h"
#include "files/fileerror.h"
#include "files/pieces.h"
#include "dos/result.h"
#include "files/scopedtemp.h"
#include "files/stream.h"
#include "job/advisory.h"
#include "job/preparedjob.h"
#include "job/verdict.h"
#include "pgpcommands.h"
#include "pgpkw/exports.h"
#include "pgpkw/reportdialog.h"
#include "posix/io.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

namespace pgpkw {

namespace {

constexpr char kInputError[] = "I/O error on decryption input file!";
constexpr char kInvalidSignature[] = "Invalid PGP signature!";
constexpr char kNoCiphertext[] =
    "PGP could not find valid ciphertext to decrypt.\n(The message may have been corrupted.)";
constexpr char kLineEnd[] = "\r\n";
constexpr unsigned kStreamBuffer = 4096;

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

    explicit PassOutput(StreamFile& output) : file(output), pieces(output.stream) {}
};

// Whether the input's last read failed; the failure has been shown then.
bool ReadFailed(PassInput& input)
{
    if (!input.pieces.Failed())
        return false;
    WarnFileError(g_state.hostWindow, input.file.path, input.pieces.Error());
    return true;
}

// Writes pieces to the output while it is open. A failed write is shown and
// closes the output, so that nothing more is written. The write may only
// reach the disk with a later one; its failure shows then.
bool WritePieces(PassOutput& output, std::string_view pieces)
{
    if (!output.file.stream)
        return false;
    if (output.pieces.Write(pieces))
        return true;
    WarnFileError(g_state.hostWindow, output.file.path);
    CloseStream(output.file);
    return false;
}

// Hands the gathered pieces to the output stream, before the stream is used
// otherwise; a failed write is shown and closes the output as in WritePieces.
bool FlushPieces(PassOutput& output)
{
    if (!output.file.stream)
        return false;
    if (output.pieces.Flush())
        return true;
    WarnFileError(g_state.hostWindow, output.file.path);
    CloseStream(output.file);
    return false;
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
        WarnFileError(g_state.hostWindow, file.path);
    return whole;
}

// What a copy of the text around the block does when a write fails: the
// first pass stops, as there is no prefix length to go on with; the second
// reads on to its end, writing nothing more.
enum class OnWriteFailure { Stop, ReadOn };

// How a copy of text ended.
enum class CopyEnd {
    Marker,      // in front of a piece that begins with the stop marker
    End,         // at the end of the input
    ReadFailed,  // shown
    WriteFailed  // shown; the output is closed
};

// Copies the input's pieces from its position on to the output, up to the
// first piece that begins with `stop` (any piece; none when not given), and
// dash-escapes the pieces that begin a line and look like an advisory line.
// `lead` goes in front of the first byte copied, if there is one.
CopyEnd CopyText(PassInput& input, PassOutput& output, const char* stop, OnWriteFailure onWriteFailure,
                 std::string_view lead = {})
{
    PieceWatch watch;
    std::optional<std::size_t> stopMarker;
    if (stop != nullptr)
        stopMarker = watch.Add(PieceMarker(stop), PieceWatch::Where::AnyPiece);
    CurrentAdvisoryMarkers().WatchFor(watch);
    bool writeFailed = false;
    auto write = [&](std::string_view bytes) {
        if (bytes.empty())
            return true;
        if (!lead.empty() && !writeFailed && !WritePieces(output, lead))
            writeFailed = true;
        lead = {};
        if (!writeFailed && !WritePieces(output, bytes))
            writeFailed = true;
        return !writeFailed || onWriteFailure == OnWriteFailure::ReadOn;
    };
    for (;;) {
        std::string_view run;
        std::size_t picked = 0;
        PieceReader::RunEnd end = input.pieces.NextRun(watch, run, picked);
        if (!write(run))
            return CopyEnd::WriteFailed;
        Yield();
        if (end == PieceReader::RunEnd::End)
            break;
        if (end == PieceReader::RunEnd::More)
            continue;
        if (picked == stopMarker)
            return CopyEnd::Marker;
        std::string_view piece;
        input.pieces.Next(piece);
        if (!write({kAdvisoryEscape, kAdvisoryEscapeLength}) || !write(piece))
            return CopyEnd::WriteFailed;
    }
    if (ReadFailed(input))
        return CopyEnd::ReadFailed;
    return writeFailed ? CopyEnd::WriteFailed : CopyEnd::End;
}

// The block that PGP is given, in a temp file of the library's own.
struct Block {
    std::optional<ScopedTempFile> file;
    off_t start = 0;         // input position of the start-marker line
    off_t length = 0;        // through the end-marker line, or to the end of the input
    bool endFound = false;   // the block ends with an end-marker line
    bool beginsLine = true;  // the start-marker line begins a line, not a piece behind 255 bytes of one
    bool written = false;    // the temp file holds the whole block
};

// Writes bytes of the block to its temp file; false after the file error.
bool WriteBlock(const Block& block, std::string_view bytes)
{
    if (posix::WriteAll(block.file->Descriptor(), bytes.data(), bytes.size()))
        return true;
    WarnFileError(g_state.hostWindow, block.file->Path());
    return false;
}

// Copies the block, from the start-marker line at the input's position on,
// into a new temp file: through the first piece behind it that begins with
// the end marker, or to the end of the input. False on a read error (shown);
// a temp file that cannot be made or written leaves `written` false.
bool CopyBlock(PassInput& input, Block& block)
{
    block.start = input.pieces.Position();
    block.beginsLine = input.pieces.BeginsLine();
    block.file.emplace(g_state.tempDirectory, g_state.hostWindow);
    bool writing = block.file->Descriptor() >= 0;
    std::string_view piece;
    input.pieces.Next(piece);
    writing = writing && WriteBlock(block, piece);

    PieceWatch watch;
    watch.Add(PieceMarker(g_state.settings.endPgp), PieceWatch::Where::AnyPiece);
    for (;;) {
        std::string_view run;
        std::size_t picked = 0;
        PieceReader::RunEnd end = input.pieces.NextRun(watch, run, picked);
        writing = writing && WriteBlock(block, run);
        Yield();
        if (end == PieceReader::RunEnd::End)
            break;
        if (end == PieceReader::RunEnd::Picked) {
            input.pieces.Next(piece);
            writing = writing && WriteBlock(block, piece);
            block.endFound = true;
            break;
        }
    }
    if (ReadFailed(input))
        return false;
    block.length = input.pieces.Position() - block.start;
    block.written = writing;
    return true;
}

// What the first pass leaves for the rest of the operation.
struct Prefix {
    off_t length = 0;    // bytes written to the output
    off_t pgpStart = 0;  // where PGP's output begins: behind the prefix and a line end that it lacks
    off_t resume = 0;    // input position behind the block
    std::optional<Block> block;
};

// Copies the input's bytes in front of the start-marker line to the output
// and the block behind them to its temp file. False, after the boxes, when a
// read or a write failed.
bool CopyPrefix(const char* inputPath, const char* outputPath, Prefix& prefix)
{
    StreamFile input;
    StreamFile output;
    OpenStream(input, inputPath, "rb", kStreamBuffer, g_state.hostWindow);
    OpenStream(output, outputPath, "wb", kStreamBuffer, g_state.hostWindow);
    if (StreamFailed(input) || StreamFailed(output))
        return false;

    PassInput inputPieces(input);
    PassOutput outputPieces(output);
    CopyEnd end = CopyText(inputPieces, outputPieces, g_state.settings.beginPgp, OnWriteFailure::Stop);
    bool readFailed =
        end == CopyEnd::ReadFailed || (end == CopyEnd::Marker && !CopyBlock(inputPieces, prefix.block.emplace()));
    // The marker stands inside a line of the prefix: PGP's output goes on a
    // line of its own.
    if (!readFailed && prefix.block && !prefix.block->beginsLine && !WritePieces(outputPieces, kLineEnd))
        return false;
    if (readFailed) {
        // The output keeps what was copied before the error; whether that
        // last write succeeds is not looked at any more.
        outputPieces.pieces.Flush();
        MessageBox(g_state.hostWindow, kInputError, kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Without the output there is no prefix length to go on with.
    if (end == CopyEnd::WriteFailed || !FlushPieces(outputPieces))
        return false;
    if (std::fflush(output.stream) != 0) {
        WarnFileError(g_state.hostWindow, output.path);
        return false;
    }
    prefix.resume = inputPieces.pieces.Position();
    prefix.pgpStart = PositionOrWarn(output);
    prefix.length = prefix.pgpStart;
    if (prefix.block && !prefix.block->beginsLine)
        prefix.length -= static_cast<off_t>(std::strlen(kLineEnd));
    return prefix.pgpStart >= 0;
}

// The launcher leaves PGP's status in the DOS form: the exit code in the low
// byte, and in the high byte how PGP ended, 0 when it ended by itself.
bool EndedByItself(const JobOutcome& outcome)
{
    std::optional<std::int16_t> status = outcome.PgpStatus();
    return status && *status >= 0 && (*status & 0xFF00) == 0;
}

// PGP's output is taken when PGP succeeded, or when it ended by itself with a
// signature verdict after writing something other than its own input, the
// block: a signature that could not be checked. Anything else, tampered
// ciphertext and messages lost to a full disk among it, is a failed
// decryption; so is an output that something cut to less than the prefix
// during the run, and any run whose messages say that the text was altered
// (a PGP that then ends as after a signature it could not check).
bool OutputAccepted(const JobOutcome& outcome, off_t added, off_t blockLength, const FoundVerdict& found)
{
    if (added < 0 || found.altered)
        return false;
    if (outcome.Succeeded())
        return true;
    return EndedByItself(outcome) && found.verdict != Verdict::None && added != 0 && added != blockLength;
}

// PGP found no ciphertext: it wrote back exactly as many bytes as it read, or
// there was no block to give it. Its messages are replaced by a plain
// explanation.
void ExplainNoCiphertext(const char* capturePath)
{
    StreamFile text;
    OpenTempStream(text, capturePath, "w", 512, g_state.hostWindow);
    if (text.stream)
        StreamPrintf(text, "%s", kNoCiphertext);
}

// A failed decryption: whatever PGP added goes and the report is shown; the
// caller copies the input from the block on, so that the output becomes a
// copy of the input. False when the output cannot be made whole.
bool FailDecryption(StreamFile& output, const Prefix& prefix, off_t outputEnd, PreparedJob& job)
{
    off_t added = outputEnd - prefix.pgpStart;
    if (added == prefix.block->length)
        ExplainNoCiphertext(job.Capture());
    // An output shorter than the prefix lost bytes that no longer exist in it.
    bool whole = outputEnd >= prefix.length;
    if (whole && outputEnd > prefix.length) {
        std::fflush(output.stream);
        if (::ftruncate(output.descriptor, prefix.length) != 0) {
            WarnFileError(g_state.hostWindow, output.path);
            whole = false;
        }
    }
    if (whole && !SeekOrWarn(output, prefix.length, SEEK_SET))
        whole = false;
    job.Report(kDecryptionFailed);
    if (!whole)
        CloseStream(output);
    return whole;
}

// The three advisory lines behind PGP's output, for every verdict but none,
// behind the line end that PGP's output lacks, if it does. False when the
// write failed (shown then).
bool WriteAdvisory(StreamFile& output, const FoundVerdict& found, bool& lineEndPending)
{
    if (found.verdict == Verdict::None)
        return true;
    StreamPrintf(output, "%s%s\r\n%s\r\n%s\r\n", lineEndPending ? kLineEnd : "", g_state.settings.beginPgpAdvise,
                 found.line, g_state.settings.endPgpAdvise);
    lineEndPending = false;
    if (!StreamFailed(output))
        return true;
    WarnFileError(g_state.hostWindow, output.path);
    CloseStream(output);
    return false;
}

// Whether PGP's output, from `start` to `end` in the output file, ends inside
// a line. Read through the descriptor; the stream's position stays.
bool EndsInsideALine(const StreamFile& output, off_t start, off_t end)
{
    char last = '\n';
    return end > start && ::pread(output.descriptor, &last, 1, end - 1) == 1 && last != '\n';
}

// Takes PGP's output: its advisory-like lines escaped, the verdict's sound
// and report, the advisory. False when the output has failed.
bool TakePgpOutput(StreamFile& output, const Prefix& prefix, off_t outputEnd, const FoundVerdict& found,
                   PreparedJob& job, bool& lineEndPending)
{
    if (dos::Result<void> escaped =
            EscapeAdvisoryLines(output.descriptor, prefix.pgpStart, outputEnd, CurrentAdvisoryMarkers());
        !escaped.Ok()) {
        WarnFileError(g_state.hostWindow, output.path, escaped.ErrorNumber());
        CloseStream(output);
        return false;
    }
    if (!SeekOrWarn(output, 0, SEEK_END)) {
        CloseStream(output);
        return false;
    }
    off_t escapedEnd = PositionOrWarn(output);
    lineEndPending = escapedEnd >= 0 && EndsInsideALine(output, prefix.pgpStart, escapedEnd);
    SoundVerdict(found.verdict);
    if (found.verdict == Verdict::Bad)
        job.Report(kInvalidSignature);
    return WriteAdvisory(output, found, lineEndPending);
}

// The second pass: everything from the input's position on goes to the
// output, behind `lead` when anything follows (the line end that PGP's
// output lacks). False when a write failed (the pass reads on, writing
// nothing more) or a read failed (shown).
bool CopyRest(PassInput& input, PassOutput& output, std::string_view lead)
{
    bool open = output.file.stream != nullptr;
    return CopyText(input, output, nullptr, OnWriteFailure::ReadOn, lead) == CopyEnd::End && open;
}

}  // namespace

}  // namespace pgpkw

using namespace pgpkw;

std::int16_t DECRYPT_FILE(LPCSTR hostInput, LPCSTR hostOutput, LPCSTR passphrase)
{
    PreparedJob job(CurrentJobSite());
    if (!job.Prepare({.input = hostInput, .output = hostOutput}))
        return 0;
    const char* inputPath = job.Input();
    const char* outputPath = job.Output();
    Prefix prefix;
    if (!CopyPrefix(inputPath, outputPath, prefix))
        return 0;
    // Without a block the output is the copy of the message already.
    if (!prefix.block) {
        ExplainNoCiphertext(job.Capture());
        job.Report(kDecryptionFailed);
        return 1;
    }
    const Block& block = *prefix.block;

    // Both streams are closed: PGP reads the block, and its output is
    // appended behind the prefix. A block that could not be written is a
    // run that did not take place. The capture file is made first either way.
    job.Capture();
    JobOutcome outcome = JobOutcome::LauncherFailed();
    if (block.written)
        outcome = job.Run(
            {.options = pgp::kFilter, .input = block.file->Path(), .output = outputPath, .passphrase = passphrase});

    StreamFile input;
    StreamFile output;
    OpenStream(input, inputPath, "rb", kStreamBuffer, g_state.hostWindow);
    OpenStream(output, outputPath, "r+b", kStreamBuffer, g_state.hostWindow);
    if (StreamFailed(input) || StreamFailed(output))
        return 0;
    // Positions that cannot be set or told fail as reads and writes do.
    if (!SeekOrWarn(output, 0, SEEK_END))
        return 0;
    off_t outputEnd = PositionOrWarn(output);
    if (outputEnd < 0)
        return 0;

    FoundVerdict found = FindVerdict(job.Capture(), CurrentVerdictTexts(), g_state.hostWindow);
    bool whole;
    off_t restStart;
    bool restBeginsLine;
    std::string_view lead;
    if (!OutputAccepted(outcome, outputEnd - prefix.pgpStart, block.length, found)) {
        // The copy goes on from the start-marker line.
        whole = FailDecryption(output, prefix, outputEnd, job);
        restStart = block.start;
        restBeginsLine = block.beginsLine;
    } else {
        bool lineEndPending = false;
        whole = TakePgpOutput(output, prefix, outputEnd, found, job, lineEndPending);
        if (!block.endFound) {
            PassOutput outputPieces(output);
            FinishOutput(outputPieces);
            return 0;
        }
        // Behind the advisory, or behind PGP's output: taken as a line start
        // either way, so that no advisory-like line slips through.
        restStart = prefix.resume;
        restBeginsLine = true;
        if (lineEndPending)
            lead = kLineEnd;
    }
    if (!SeekOrWarn(input, restStart, SEEK_SET))
        return 0;
    PassInput inputPieces(input);
    inputPieces.pieces.TakeAsLineStart(restBeginsLine);
    PassOutput outputPieces(output);
    whole = CopyRest(inputPieces, outputPieces, lead) && whole;
    whole = FinishOutput(outputPieces) && whole;
    return whole ? 1 : 0;
}
