// DOS handle calls over POSIX descriptors.
#include "dos/handles.h"

#include "dos/devices.h"
#include "posix/io.h"
#include "syscall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpkw::dos {

namespace {

constexpr mode_t kReadWritePermission = 0666;

Result<int> Open(const char* path, int flags)
{
    // The permission counts only with O_CREAT; under a umask of 022, 0666 gives a file of 0644.
    int handle = RetryOnInterrupt([&] { return ::open(HostPath(path), flags | O_CLOEXEC, kReadWritePermission); });
    if (handle < 0)
        return LastError();
    return handle;
}

}  // namespace

Result<int> OpenForReading(const char* path)
{
    Result<int> opened = Open(path, O_RDONLY);
    if (!opened.Ok())
        return opened;
    struct stat status;
    // POSIX lets a directory be opened read-only, so it has to be recognised afterwards. The
    // result does not own the descriptor, hence the close by hand.
    if (::fstat(opened.Value(), &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(opened.Value());
        return Error{EISDIR};
    }
    return opened;
}

Result<int> OpenForAppending(const char* path)
{
    return Open(path, O_WRONLY | O_APPEND | O_CREAT);
}

namespace {

Result<int> OpenOwn(const char* path, int flags, bool needWritePermission)
{
    // Without waiting: a FIFO in the file's place would hold the open until
    // someone opened its other end. It is refused below (or, when nobody
    // reads it, by the open itself) like anything else that is no regular
    // file.
    Result<int> opened = Open(path, flags | O_NOFOLLOW | O_NONBLOCK);
    if (!opened.Ok())
        return opened;
    // Closes the descriptor on each early return below. The error result is built before this
    // destructor runs, so the errno it carries is that of the failed call.
    UniqueHandle file(opened.Value());
    struct stat status;
    if (::fstat(file.Get(), &status) != 0)
        return LastError();
    if (S_ISDIR(status.st_mode))
        return Error{EISDIR};
    // O_NOFOLLOW does not stop a hard link, but the link count does: a second name makes it 2. The
    // null device is refused here too, being no regular file.
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1)
        return Error{EPERM};
    // Root may open a file of mode 0444 for writing, so the open alone would not refuse it.
    if (needWritePermission && (status.st_mode & S_IWUSR) == 0)
        return Error{EACCES};
    // Only O_NONBLOCK is taken out of the flags read back, so O_APPEND stays in force for the
    // appending case.
    if (::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return LastError();
    // Without the release the destructor would close the handle that the caller is given.
    return file.Release();
}

}  // namespace

Result<int> OpenOwnForUpdate(const char* path)
{
    return OpenOwn(path, O_RDWR, true);
}

Result<int> OpenOwnForReading(const char* path)
{
    return OpenOwn(path, O_RDONLY, false);
}

Result<int> OpenOwnForAppending(const char* path)
{
    return OpenOwn(path, O_WRONLY | O_APPEND, false);
}

Result<std::size_t> Read(int handle, void* buffer, std::size_t size)
{
    ssize_t got = posix::ReadOnce(handle, buffer, size);
    if (got < 0)
        return LastError();
    return static_cast<std::size_t>(got);
}

Result<std::size_t> ReadAll(int handle, void* buffer, std::size_t size)
{
    ssize_t got = posix::ReadAll(handle, buffer, size);
    if (got < 0)
        return LastError();
    return static_cast<std::size_t>(got);
}

Result<std::size_t> Write(int handle, const void* buffer, std::size_t size)
{
    if (!posix::WriteAll(handle, buffer, size))
        return LastError();
    return size;
}

Result<off_t> Seek(int handle, off_t offset, int whence)
{
    off_t position = ::lseek(handle, offset, whence);
    if (position < 0)
        return LastError();
    return position;
}

Result<off_t> FileLength(int handle)
{
    struct stat status;
    if (::fstat(handle, &status) != 0)
        return LastError();
    return status.st_size;
}

Result<void> SetFileLength(int handle, off_t length)
{
    if (RetryOnInterrupt([&] { return ::ftruncate(handle, length); }) != 0)
        return LastError();
    return {};
}

Result<void> Close(int handle)
{
    // Linux releases the descriptor even when close is interrupted, so it is
    // never retried.
    if (::close(handle) != 0 && errno != EINTR)
        return LastError();
    return {};
}

Result<int> Duplicate(int handle)
{
    // The copy shares the file position with the original, so a seek through one moves both.
    int copy = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return LastError();
    return copy;
}

Result<void> ForceDuplicate(int handle, int target)
{
    // dup2 leaves the target without close-on-exec, so a redirected standard handle reaches a
    // spawned program. When both numbers are equal it changes nothing, that flag included.
    if (RetryOnInterrupt([&] { return ::dup2(handle, target); }) < 0)
        return LastError();
    return {};
}

Result<void> Commit(int handle)
{
    if (RetryOnInterrupt([&] { return ::fsync(handle); }) != 0)
        return LastError();
    return {};
}

Result<Pipe> CreatePipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return LastError();
    return Pipe{ends[0], ends[1]};
}

void EnsureStandardHandles()
{
    // Ascending order matters: with 0 and 2 closed, going down from 2 would open the null device
    // as 0. These opens leave out O_CLOEXEC, so spawned programs inherit the handles.
    for (int handle = kStandardInput; handle <= kStandardError; ++handle) {
        if (::fcntl(handle, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor is the closed standard handle itself.
        int opened = ::open(kHostNullDevice, handle == kStandardInput ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != handle)
            ::close(opened);
    }
}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept
{
    // Moving a handle onto itself would otherwise close it.
    if (this != &other) {
        (void)Close();
        m_handle = other.Release();
    }
    return *this;
}

UniqueHandle::~UniqueHandle()
{
    (void)Close();
}

int UniqueHandle::Release()
{
    int handle = m_handle;
    m_handle = -1;
    return handle;
}

Result<void> UniqueHandle::Close()
{
    if (m_handle < 0)
        return {};
    // Release comes first, so the member is already -1 whatever close reports, and the destructor
    // cannot close a number that another file has since been given.
    return dos::Close(Release());
}

}  // namespace pgpkw::dos
