// Whole ranges and opens without waiting.
#include "fileio.h"

#include "posix/io.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pgpkw {

int ReadWholeAt(int fd, char* buffer, std::size_t size, off_t offset)
{
    ssize_t got = posix::ReadAllAt(fd, buffer, size, offset);
    if (got < 0)
        return errno;
    // A short read sets no errno, so EIO stands in for it: 300 bytes got of 512 give EIO, all 512
    // give 0.
    return static_cast<std::size_t>(got) < size ? EIO : 0;
}

int WriteWholeAt(int fd, const char* buffer, std::size_t size, off_t offset)
{
    return posix::WriteAllAt(fd, buffer, size, offset) ? 0 : errno;
}

int OpenNoWait(const char* path, int flags, mode_t mode)
{
    int fd = ::open(path, flags | O_NONBLOCK, mode);
    if (fd >= 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        // close may change errno, so the error from fcntl is kept across it for the caller to
        // read.
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace pgpkw
