// MakeTempFile: a new, empty file "KW" + six characters in the temp directory,
// and the temp files of this process, which are opened again only as
// themselves.
//
// The names keep the DOS version's form, an 8.3 name that marks the file as
// the library's and as its task's: "KW", then '0' or one of 'a' to 'z', then
// the last five of six zero-padded digits of the task identifier, tried in that
// order. Each candidate is created atomically and exclusively (O_EXCL with
// O_NOFOLLOW, mode 0600): a name held by any file or link counts as taken, so
// no existing file is ever opened, truncated or followed through a link. A
// name that does not fit into the path is refused the same way: a cut name
// would be another file's.
//
// The temp folder may be one that others can write. A temp file is therefore
// opened again (by this process, after the exclusive create) only with
// O_NOFOLLOW, and only when it is still a regular file of this user's with
// one link and, for a file that a ScopedTempFile made, the same device and
// inode as at its creation; O_TRUNC comes only after that check.
#include "files/fileio.h"
#include "files/fileerror.h"
#include "files/tempfile.h"
#include "dos/paths.h"
#include "files/scopedtemp.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pgpkw {

namespace {

constexpr char kTemplate[] = "KWXXXXXX";
constexpr std::size_t kUniquePlaces = 6;
constexpr char kFirstPlaceCandidates[] = "0abcdefghijklmnopqrstuvwxyz";

// The temp files that this process made and has not deleted yet.
struct TempIdentity {
    std::string path;
    dev_t device;
    ino_t inode;
};
std::vector<TempIdentity> g_tempFiles;

// Creates `path` if no file or link of that name exists; the descriptor, or
// -1 with errno set.
int CreateExclusively(const char* path)
{
    return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

const TempIdentity* Registered(const char* path)
{
    auto found = std::find_if(g_tempFiles.begin(), g_tempFiles.end(),
                              [path](const TempIdentity& file) { return file.path == path; });
    return found != g_tempFiles.end() ? &*found : nullptr;
}

// Whether the open file is the user's own temp file of that name.
bool StillOurs(const char* path, const struct stat& status)
{
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1)
        return false;
    const TempIdentity* made = Registered(path);
    return made == nullptr || (made->device == status.st_dev && made->inode == status.st_ino);
}

}  // namespace

int CreateTempFile(const char* directory, dos::PathBuffer path, HWND owner)
{
    char* out = path.data();
    // Cut to fit for the warning's sake; the name is checked below.
    lstrcpyn(out, directory != nullptr ? directory : "", static_cast<int>(path.size()));
    dos::JoinPath(path, kTemplate);

    std::size_t length = std::strlen(out);
    if (length < kUniquePlaces || std::strcmp(out + length - kUniquePlaces, "XXXXXX") != 0) {
        // The directory left no room for the whole name; what is left would
        // name another file.
        WarnFileError(owner, out, ENAMETOOLONG);
        out[0] = '\0';
        return -1;
    }
    char* unique = out + length - kUniquePlaces;
    char digits[kUniquePlaces + 1];
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(GetCurrentTask()));
    std::memcpy(unique, digits, kUniquePlaces);

    int fd = -1;
    int error = EEXIST;
    for (char first : std::string_view(kFirstPlaceCandidates)) {
        unique[0] = first;
        fd = CreateExclusively(out);
        error = fd < 0 ? errno : 0;
        if (error != EEXIST)
            break;
    }
    if (fd < 0) {
        WarnFileError(owner, out, error);
        // Every name is another file's: leave none that a user could open or
        // delete in the belief that it is its own.
        if (error == EEXIST)
            out[0] = '\0';
    }
    return fd;
}

char* MakeTempFile(const char* directory, dos::PathBuffer out, HWND owner)
{
    int fd = CreateTempFile(directory, out, owner);
    if (fd >= 0)
        ::close(fd);
    return out.data();
}

int OpenTempFile(const char* path, int flags)
{
    // Without waiting: a FIFO that took the file's place would otherwise hold
    // the open until someone opened its other end; it fails the check.
    const int openFlags = (flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_NONBLOCK)) | O_NOFOLLOW | O_CLOEXEC;
    int fd = OpenNoWait(path, openFlags);
    if (fd < 0)
        return -1;
    struct stat status;
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (!StillOurs(path, status))
        error = EPERM;
    else if ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

HFILE OpenTempHandle(const char* path, int flags)
{
    int fd = OpenTempFile(path, flags);
    if (fd > std::numeric_limits<HFILE>::max()) {
        ::close(fd);
        errno = EMFILE;
        return HFILE_ERROR;
    }
    return fd < 0 ? HFILE_ERROR : static_cast<HFILE>(fd);
}

ScopedTempFile::ScopedTempFile(const char* directory, HWND owner)
{
    int fd = CreateTempFile(directory, m_path, owner);
    if (fd < 0)
        return;
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return;
    }
    m_descriptor = fd;
    m_created = true;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    g_tempFiles.push_back({m_path, m_device, m_inode});
}

ScopedTempFile::~ScopedTempFile()
{
    if (!m_created)
        return;
    ::close(m_descriptor);
    g_tempFiles.erase(std::remove_if(g_tempFiles.begin(), g_tempFiles.end(),
                                     [this](const TempIdentity& file) { return file.path == m_path; }),
                      g_tempFiles.end());
    // Only the file that was made here goes; another's file of that name,
    // or one that took its place, stays.
    struct stat status;
    if (::lstat(m_path, &status) == 0 && status.st_dev == m_device && status.st_ino == m_inode)
        ::unlink(m_path);
}

}  // namespace pgpkw
