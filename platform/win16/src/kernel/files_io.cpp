// _lread, _lwrite, _llseek and _lclose: handle I/O on the descriptors that
// OpenFile returns. Counts are 32 bits here, not 16: a 40 KB key block is read
// in one call. Failures return HFILE_ERROR with errno set.
#include "kernel/kernel.h"
#include "posix/io.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace {

LONG InvalidArgument()
{
    errno = EINVAL;
    return HFILE_ERROR;
}

}  // namespace

// _lread: one read of up to `count` bytes (fewer at the end of the file or
// from a device); 0 at the end of the file.
WIN16_API LONG _lread(HFILE file, void* buffer, LONG count)
{
    if (count < 0)
        return InvalidArgument();
    const ssize_t got = pgpkw::posix::ReadOnce(file, buffer, static_cast<std::size_t>(count));
    return got < 0 ? HFILE_ERROR : static_cast<LONG>(got);
}

// _lwrite: writes all `count` bytes, or fails. A count of 0 cuts the file at
// the current position, as the DOS write call does.
WIN16_API LONG _lwrite(HFILE file, const void* buffer, LONG count)
{
    if (count < 0)
        return InvalidArgument();
    if (count == 0) {
        const off_t position = ::lseek(file, 0, SEEK_CUR);
        return position >= 0 && ::ftruncate(file, position) == 0 ? 0 : HFILE_ERROR;
    }
    return pgpkw::posix::WriteAll(file, buffer, static_cast<std::size_t>(count)) ? count : HFILE_ERROR;
}

// _llseek: origin 0 from the start, 1 from the current position, 2 from the
// end; the new position.
WIN16_API LONG _llseek(HFILE file, LONG offset, int origin)
{
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2)
        return InvalidArgument();
    const off_t position = ::lseek(file, offset, kWhence[origin]);
    if (position < 0)
        return HFILE_ERROR;
    if (position > 0x7FFFFFFF) {
        errno = EOVERFLOW;
        return HFILE_ERROR;
    }
    return static_cast<LONG>(position);
}

// _lclose: 0, or HFILE_ERROR for a descriptor that was not open.
WIN16_API HFILE _lclose(HFILE file)
{
    return ::close(file) == 0 || errno == EINTR ? 0 : HFILE_ERROR;
}
