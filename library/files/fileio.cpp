// Whole ranges and opens without waiting.
#include "files/fileio.h"

#include "posix/io.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pgpkw {

dos::Result<void> ReadWholeAt(int fd, char* buffer, std::size_t size, off_t offset)
{
    ssize_t got = posix::ReadAllAt(fd, buffer, size, offset);
    // Tested before the cast below, where -1 would turn into the largest size and pass for a whole
    // range.
    if (got < 0)
        return dos::Error{errno};
    if (static_cast<std::size_t>(got) < size)
        return dos::Error{EIO};
    return {};
}

dos::Result<void> WriteWholeAt(int fd, const char* buffer, std::size_t size, off_t offset)
{
    if (!posix::WriteAllAt(fd, buffer, size, offset))
        return dos::Error{errno};
    return {};
}

int OpenNoWait(const char* path, int flags, mode_t mode)
{
    int fd = ::open(path, flags | O_NONBLOCK, mode);
    // Only the open must not wait: O_NONBLOCK is cleared again and the other status flags are
    // kept, so later reads and writes block as usual.
    if (fd >= 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        int error = errno;
        ::close(fd);
        // Put back because close may have changed it.
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace pgpkw
