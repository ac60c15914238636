// Buffered streams bound to their paths.
#pragma once

#include "dos/result.h"
#include "dos/paths.h"
#include "win16/windows.h"

#include <cstdio>
#include <sys/types.h>

namespace pgpkw {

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

// A file that does not open is shown at once, in a box owned by `owner`.
StreamFile& OpenStream(StreamFile& file, const char* path, const char* mode, unsigned bufferSize, HWND owner);
// OpenStream for a temp file: opened through OpenTempFile.
StreamFile& OpenTempStream(StreamFile& file, const char* path, const char* mode, unsigned bufferSize, HWND owner);
void CloseStream(StreamFile& file);
int StreamPrintf(StreamFile& file, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool StreamFailed(const StreamFile& file);
bool StreamAtEnd(const StreamFile& file);
// The length of the file behind the stream's descriptor.
dos::Result<off_t> StreamFileLength(const StreamFile& file);
// The stream's position; an error when it cannot be told (a pipe, a stream
// that is not open). Nothing is shown: the caller tells the user.
dos::Result<off_t> StreamPosition(const StreamFile& file);
// Moves the stream as fseeko does. Nothing is shown: the caller tells the
// user.
dos::Result<void> SeekStream(StreamFile& file, off_t offset, int whence);

}  // namespace pgpkw
