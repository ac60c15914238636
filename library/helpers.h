// The file, path and text helpers on which every operation rests.
#pragma once

#include "dos/paths.h"
#include "win16/windows.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <sys/types.h>

namespace pgpkw {

// The caption of every message box the library shows.
inline constexpr char kBoxCaption[] = "PGP Interface";

// Path classes.
inline constexpr int kPathUnusable = 0;
inline constexpr int kPathDirectory = 1;
inline constexpr int kPathExecutable = 2;

// 0: missing, not examinable, holding '?' or '*', a character device, or a
// regular file without the owner's execute bit; 1: a directory; 2: a regular
// file with the owner's execute bit.
int ClassifyPath(const char* path);

// Creates a new, empty file "KW" + six characters in `directory` (the temp
// directory when null) and puts its path into `out`. Returns `out` whether or
// not the file could be created; a failure has been shown.
char* MakeTempFile(const char* directory, dos::PathBuffer out);
// MakeTempFile, keeping the descriptor of the exclusive create: returned, or
// -1 when no file was made. A name that does not fit is refused as a name
// that is taken: `out` is empty and nothing is opened.
int CreateTempFile(const char* directory, dos::PathBuffer out);

// Opens a temp file again by name (`flags` as open's; O_CREAT and O_EXCL are
// ignored): never through a symbolic link, and only while it is a regular
// file of this user's with one link and, for a file of a live ScopedTempFile,
// the same file that was made. O_TRUNC is applied after that check. The
// descriptor (close-on-exec), or -1 with errno set (EPERM: not that file).
int OpenTempFile(const char* path, int flags);
// OpenTempFile as a file handle for _lread, _lwrite and _lclose, or HFILE_ERROR.
HFILE OpenTempHandle(const char* path, int flags);

// A buffered stream bound to the path it was opened with. Modes without "b"
// keep the DOS text convention (LF written as CR LF; CR LF read as LF; Ctrl-Z
// ends the data). Closed at the end of its scope if still open.
struct StreamFile {
    std::FILE* stream = nullptr;
    // For the file error's box: cut to fit, it still tells which file.
    char path[dos::kPathSize] = {};
    // The descriptor under the stream, for what the stream facility cannot do
    // itself (changing the file's size, committing it); -1 without a stream.
    int descriptor = -1;

    StreamFile() = default;
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    ~StreamFile();
};

StreamFile& OpenStream(StreamFile& file, const char* path, const char* mode, unsigned bufferSize);
// OpenStream for a temp file: opened through OpenTempFile.
StreamFile& OpenTempStream(StreamFile& file, const char* path, const char* mode, unsigned bufferSize);
void CloseStream(StreamFile& file);
int StreamPrintf(StreamFile& file, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool StreamFailed(const StreamFile& file);
bool StreamAtEnd(const StreamFile& file);
// The length of the file behind the stream's descriptor, or -1 with errno set.
off_t StreamFileLength(const StreamFile& file);
// The stream's position, or -1 after the file error when it cannot be told
// (a pipe, a stream that is not open).
off_t StreamPosition(StreamFile& file);
// Moves the stream as fseeko does; false after the file error when it cannot.
bool SeekStream(StreamFile& file, off_t offset, int whence);

// The file-error warning: "<path>: <system message>\n", owned by the host
// window, "PGP Interface", MB_OK | MB_ICONEXCLAMATION.
void WarnFileError(const char* path, int error = errno);

// A heap block holding a text; size 0 and no data when it could not be had.
// Released by ReleaseTextBuffer, or at the end of its scope.
struct TextBuffer {
    char* data = nullptr;
    std::size_t size = 0;

    TextBuffer() = default;
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;
    ~TextBuffer();
};

// Size is the larger of `minimumSize` and the initial text's length plus one.
TextBuffer MakeTextBuffer(std::size_t minimumSize, const char* initialText);
void ReleaseTextBuffer(TextBuffer& buffer);

// Cleans text for a multi-line edit control, in place: CR LF pairs inside the
// text stay, every other control character and every line end at the very
// end go. Text is UTF-8 here, so the control characters are also the C1
// controls, the bidirectional controls and the line and paragraph
// separators, and every byte that is no UTF-8 goes as one; valid UTF-8
// stays. Returns `text`.
char* StripControlChars(char* text);

// Reads `file` forward to the first line that begins with `marker`. Returns 0
// when found (the stream then stands at the line's first byte when
// `keepPosition` is 0, behind it otherwise), 1 when not, and -1 after the
// file error when the stream's position cannot be told or set.
int SkipToMarker(StreamFile& file, const char* marker, int keepPosition);

// Wraps a text that holds a blank in double quotes, in place; the buffer needs
// room for two more characters. Null is passed through.
char* QuoteIfSpaced(char* buffer);

// The text of a file as it is loaded into an edit box: NUL bytes go, a lone
// line feed is taken as a CR LF line end, as the same text would have had on
// DOS, then StripControlChars cleans it. `text` has `length` bytes and room for
// twice as many plus one; the result is NUL-terminated in place.
char* PrepareEditText(char* text, std::size_t length);

}  // namespace pgpkw
