// File attributes and deletion over stat, access and unlink.
#include "dos/files.h"

#include "dos/devices.h"
#include "syscall.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pgpkw::dos {

Result<void> CheckExists(const char* path)
{
    struct stat status;
    // This follows symbolic links, so a link whose target is gone counts as missing (ENOENT).
    if (::stat(HostPath(path), &status) != 0)
        return LastError();
    return {};
}

Result<void> Delete(const char* path)
{
    // Refused before unlink, which is why the path goes on without HostPath.
    if (IsNullDevice(path))
        return Error{EACCES};
    if (::unlink(path) != 0)
        return LastError();
    return {};
}

Result<void> CheckSameFile(const char* path, int handle)
{
    struct stat named;
    struct stat open;
    // lstat looks at the name itself: a symbolic link put in the file's place has its own inode
    // and does not match, even if it points to the open file.
    if (::lstat(path, &named) != 0 || ::fstat(handle, &open) != 0)
        return LastError();
    if (named.st_dev != open.st_dev || named.st_ino != open.st_ino)
        return Error{EPERM};
    return {};
}

Result<void> DeleteOpenFile(const char* path, int handle)
{
    Result<void> same = CheckSameFile(path, handle);
    return same.Ok() ? Delete(path) : same;
}

}  // namespace pgpkw::dos
