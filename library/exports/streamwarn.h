// Moving a stream inside an operation: the stream calls only say that they
// failed, and the operation shows the file error to the host.
#pragma once

#include "exports/globals.h"
#include "files/fileerror.h"
#include "files/stream.h"

namespace pgpkw {

// The stream's position, or -1 after the file error.
inline off_t PositionOrWarn(const StreamFile& file)
{
    off_t position = StreamPosition(file);
    if (position < 0)
        WarnFileError(g_state.hostWindow, file.path);
    return position;
}

// SeekStream; false after the file error.
inline bool SeekOrWarn(StreamFile& file, off_t offset, int whence)
{
    if (SeekStream(file, offset, whence))
        return true;
    WarnFileError(g_state.hostWindow, file.path);
    return false;
}

}  // namespace pgpkw
