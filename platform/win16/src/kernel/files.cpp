// OpenFile: opening, creating, testing and deleting files by name, with the
// DOS error code of a failure in the OFSTRUCT.
//
// Descriptors are POSIX descriptors, so _lread and the rest work on them
// directly. The sharing modes (OF_SHARE_*) have no POSIX counterpart and are
// accepted without effect; nothing in this system opens one file twice at
// once. On failure errno is left as the failing call set it, so that a
// caller's strerror() names the real cause.
#include "kernel/kernel.h"
#include "kernel/kernel_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

namespace win16::detail {
namespace {

// DOS error codes as OpenFile reports them in nErrCode.
enum DosError : WORD {
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kNotEnoughMemory = 8,
    kInvalidAccess = 12,
    kGeneralFailure = 31,
    kSharingViolation = 32,
    kDiskFull = 39,
    kFileExists = 80,
};

// The DOS error for a failure with `error` on `path`; a missing file is
// "path not found" when its directory is missing too.
WORD DosErrorFor(int error, const std::string& path)
{
    switch (error) {
    case ENOENT:
        return ParentDirectoryExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kPathNotFound;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return kAccessDenied;
    case ENOMEM:
        return kNotEnoughMemory;
    case EINVAL:
        return kInvalidAccess;
    case EBUSY:
    case ETXTBSY:
        return kSharingViolation;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    case EEXIST:
        return kFileExists;
    default:
        return kGeneralFailure;
    }
}

void FillHeader(OFSTRUCT& of, const std::string& fullPath)
{
    std::memset(&of, 0, sizeof of);
    of.cBytes = sizeof of;
    of.fFixedDisk = 1;
    CopyCut(fullPath, of.szPathName, sizeof of.szPathName);
}

HFILE Fail(OFSTRUCT& of, int error, const std::string& path)
{
    of.nErrCode = DosErrorFor(error, path);
    errno = error;
    return HFILE_ERROR;
}

// The open(2) flags for OpenFile's access bits. OF_CREATE truncates or
// creates, and opens for writing at least, as the DOS create call did.
int OpenFlags(UINT mode)
{
    const UINT access = mode & 0x3;
    int flags = access == OF_WRITE ? O_WRONLY : access == OF_READWRITE ? O_RDWR : O_RDONLY;
    if ((mode & OF_CREATE) != 0)
        flags = (flags == O_WRONLY ? O_WRONLY : O_RDWR) | O_CREAT | O_TRUNC;
    return flags | O_CLOEXEC;
}

}  // namespace
}  // namespace win16::detail

using namespace win16::detail;

// OpenFile: OF_READ, OF_WRITE, OF_READWRITE open; OF_CREATE creates or
// truncates (mode 0666 less the umask); OF_EXIST opens and closes again, and
// returns the descriptor number it used, as Windows did (it is closed: never
// pass it to _lclose); OF_DELETE deletes and returns 1; OF_PARSE only fills
// the OFSTRUCT and returns 0. The OFSTRUCT receives the full path, cut to 127
// characters. Directories cannot be opened (access denied).
WIN16_API HFILE OpenFile(LPCSTR path, OFSTRUCT* of, UINT mode)
{
    OFSTRUCT scratch;
    OFSTRUCT& result = of != nullptr ? *of : scratch;
    if (path == nullptr || *path == '\0') {
        FillHeader(result, "");
        result.nErrCode = kFileNotFound;
        errno = ENOENT;
        return HFILE_ERROR;
    }
    const std::string name(path);
    FillHeader(result, AbsolutePath(path));
    if ((mode & OF_PARSE) != 0)
        return 0;
    if ((mode & OF_DELETE) != 0)
        return ::unlink(path) == 0 ? 1 : Fail(result, errno, name);
    if ((mode & 0x3) == 0x3)
        return Fail(result, EINVAL, name);

    UniqueFd file(::open(path, OpenFlags(mode), 0666));
    if (!file.Valid())
        return Fail(result, errno, name);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        return Fail(result, errno, name);
    if (S_ISDIR(status.st_mode))
        return Fail(result, EISDIR, name);
    if (file.Get() > std::numeric_limits<HFILE>::max())
        return Fail(result, EMFILE, name);
    if ((mode & OF_EXIST) != 0)
        return static_cast<HFILE>(file.Get());  // closed by `file` on return
    return static_cast<HFILE>(file.Release());
}
