// Moving a stream inside an operation: the stream calls only say that they
// failed, and the operation shows the file error to the host.
#pragma once

#include "exports/globals.h"
#include "files/fileerror.h"
#include "dos/result.h"
#include "files/stream.h"

namespace pgpkw {

// The stream's position, or -1 after the file error.
inline off_t PositionOrWarn(const StreamFile& file)
{
    dos::Result<off_t> position = StreamPosition(file);
    if (position.Ok())
        return position.Value();
    WarnFileError(g_state.hostWindow, file.path, position.ErrorNumber());
    return -1;
}

// SeekStream; false after the file error.
inline bool SeekOrWarn(StreamFile& file, off_t offset, int whence)
{
    dos::Result<void> moved = SeekStream(file, offset, whence);
    if (!moved.Ok())
        WarnFileError(g_state.hostWindow, file.path, moved.ErrorNumber());
    return moved.Ok();
}

}  // namespace pgpkw
