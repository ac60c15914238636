// DESTROY_FILE: every byte of a file overwritten with zero, the zeros
// committed to disk, then the file deleted. No PGP run, no dialog.
#include "destroy.h"

#include "exports.h"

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

}  // namespace

int ZeroFillStream(StreamFile& file)
{
    std::FILE* stream = file.stream;
    std::rewind(stream);
    int error = 0;
    struct stat status {};
    if (::fstat(fileno(stream), &status) != 0)
        error = errno;

    // The length as the system reports it now, not cut to 32 bits: a larger
    // file is zeroed whole as well. Neither truncated nor extended.
    off_t remaining = error == 0 ? status.st_size : 0;
    while (remaining > 0 && error == 0) {
        std::size_t block = static_cast<std::size_t>(std::min<off_t>(remaining, kBlock));
        if (std::fwrite(kZeros, 1, block, stream) != block)
            error = errno;
        remaining -= static_cast<off_t>(block);
    }
    if (std::fflush(stream) != 0 && error == 0)
        error = errno;
    // The zeros must reach the disk before the name goes, or the old bytes
    // may stay on it.
    if (error == 0 && !std::ferror(stream) && ::fsync(fileno(stream)) != 0)
        error = errno;
    if (error != 0 || std::ferror(stream)) {
        WarnFileError(file.path, error != 0 ? error : EIO);
        return 1;
    }
    return 0;
}

}  // namespace pgpkw

using namespace pgpkw;

std::int16_t DESTROY_FILE(LPCSTR path)
{
    StreamFile file;
    OpenStream(file, path, "r+b", kBlock);
    if (StreamFailed(file) || ZeroFillStream(file) != 0)
        return 0;
    CloseStream(file);
    // Whether the deletion succeeds is not looked at.
    std::remove(path);
    return 1;
}
