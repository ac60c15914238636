// DESTROY_FILE: every byte of a file overwritten with zero, the zeros
// committed to disk, then the file deleted. No PGP run, no dialog; 1 only
// when the file is gone. A symbolic link is refused, not followed.
#include "exports/destroy.h"

#include "exports/globals.h"
#include "files/fileerror.h"
#include "dos/result.h"

#include "pgpkw/exports.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpkw {

namespace {

// One stream buffer of zeros: the file receives them a full buffer at a time.
constexpr std::size_t kBlock = 4096;
constexpr char kZeros[kBlock] = {};

// Commits the file's data to disk.
dos::Result<void> CommitToDisk(int descriptor)
{
    if (::fsync(descriptor) != 0)
        return dos::Error{errno};
    return {};
}

// True when the name itself, not followed, is the file that was opened: a
// symbolic link there (ELOOP, as an open that does not follow it gives), or
// a name that came to mean another file, leads elsewhere than the caller
// knows, perhaps to a file of the user's in a folder that others may write.
// False after the file error.
bool NameIsTheOpenedFile(const char* path, const StreamFile& file)
{
    struct stat named {};
    struct stat opened {};
    int error = 0;
    if (::lstat(path, &named) != 0 || ::fstat(file.descriptor, &opened) != 0)
        error = errno;
    else if (S_ISLNK(named.st_mode))
        error = ELOOP;
    else if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        error = ENOENT;
    if (error == 0)
        return true;
    WarnFileError(g_state.hostWindow, file.path, error);
    return false;
}

}  // namespace

bool ZeroFillStream(StreamFile& file)
{
    std::FILE* stream = file.stream;
    std::rewind(stream);
    dos::Result<off_t> fileLength = StreamFileLength(file);
    int error = fileLength.ErrorNumber();
    off_t length = fileLength.Ok() ? fileLength.Value() : 0;

    // Not cut to 32 bits: a larger file is zeroed whole as well. Neither
    // truncated nor extended.
    for (off_t remaining = length; remaining > 0 && error == 0;) {
        std::size_t block = static_cast<std::size_t>(std::min<off_t>(remaining, kBlock));
        if (std::fwrite(kZeros, 1, block, stream) != block)
            error = errno;
        remaining -= static_cast<off_t>(block);
    }
    if (std::fflush(stream) != 0 && error == 0)
        error = errno;
    // The zeros must reach the disk before the name goes, or the old bytes
    // may stay on it.
    if (error == 0 && !std::ferror(stream))
        error = CommitToDisk(file.descriptor).ErrorNumber();
    if (error != 0 || std::ferror(stream)) {
        WarnFileError(g_state.hostWindow, file.path, error != 0 ? error : EIO);
        return false;
    }
    return true;
}

}  // namespace pgpkw

using namespace pgpkw;

std::int16_t DESTROY_FILE(LPCSTR path)
{
    StreamFile file;
    OpenStream(file, path, "r+b", kBlock, g_state.hostWindow);
    if (StreamFailed(file) || !NameIsTheOpenedFile(path, file) || !ZeroFillStream(file))
        return 0;
    CloseStream(file);
    // A file that stays is not destroyed, zeroed or not.
    if (std::remove(path) != 0) {
        WarnFileError(g_state.hostWindow, path);
        return 0;
    }
    return 1;
}
