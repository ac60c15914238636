// Descriptor calls that retry on EINTR and move everything they can.
#include "files/fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pgpkw {

ssize_t ReadRetrying(int fd, char* buffer, std::size_t size)
{
    ssize_t count;
    do
        count = ::read(fd, buffer, size);
    while (count < 0 && errno == EINTR);
    return count;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t count = ::write(fd, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

Result<void> ReadWholeAt(int fd, char* buffer, std::size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t got = ::pread(fd, buffer, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Error{got == 0 ? EIO : errno};
        buffer += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return {};
}

Result<void> WriteWholeAt(int fd, const char* buffer, std::size_t size, off_t offset)
{
    while (size > 0) {
        ssize_t put = ::pwrite(fd, buffer, size, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return Error{put == 0 ? EIO : errno};
        buffer += put;
        size -= static_cast<std::size_t>(put);
        offset += put;
    }
    return {};
}

int OpenNoWait(const char* path, int flags, mode_t mode)
{
    int fd = ::open(path, flags | O_NONBLOCK, mode);
    if (fd >= 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace pgpkw
