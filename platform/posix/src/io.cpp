// The read and write loops, written once.
#include "posix/io.h"

#include <cerrno>
#include <unistd.h>

namespace pgpkw::posix {

namespace {

// Runs `call` (a read or a write of the rest) until `size` bytes have moved,
// it reports the end (0), or it fails; the count moved, or -1 with errno set.
template <typename Call>
ssize_t MoveAll(std::size_t size, Call call)
{
    std::size_t moved = 0;
    while (moved < size) {
        ssize_t part = call(moved);
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            return -1;
        if (part == 0)
            break;
        moved += static_cast<std::size_t>(part);
    }
    return static_cast<ssize_t>(moved);
}

// A write loop that ended short took nothing at its last write.
bool Whole(ssize_t moved, std::size_t size)
{
    if (moved >= 0 && static_cast<std::size_t>(moved) < size)
        errno = EIO;
    return moved >= 0 && static_cast<std::size_t>(moved) == size;
}

}  // namespace

ssize_t ReadOnce(int fd, void* buffer, std::size_t size, const volatile std::sig_atomic_t* stop)
{
    for (;;) {
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR || (stop != nullptr && *stop != 0))
            return got;
    }
}

ssize_t ReadAll(int fd, void* buffer, std::size_t size)
{
    char* bytes = static_cast<char*>(buffer);
    return MoveAll(size, [&](std::size_t moved) { return ::read(fd, bytes + moved, size - moved); });
}

ssize_t ReadAllAt(int fd, void* buffer, std::size_t size, off_t offset)
{
    char* bytes = static_cast<char*>(buffer);
    return MoveAll(size, [&](std::size_t moved) {
        return ::pread(fd, bytes + moved, size - moved, offset + static_cast<off_t>(moved));
    });
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    return Whole(MoveAll(size, [&](std::size_t moved) { return ::write(fd, bytes + moved, size - moved); }), size);
}

bool WriteAllAt(int fd, const void* data, std::size_t size, off_t offset)
{
    const char* bytes = static_cast<const char*>(data);
    return Whole(MoveAll(size,
                         [&](std::size_t moved) {
                             return ::pwrite(fd, bytes + moved, size - moved, offset + static_cast<off_t>(moved));
                         }),
                 size);
}

}  // namespace pgpkw::posix
