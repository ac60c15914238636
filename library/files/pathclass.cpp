// ClassifyPath: what a path names, as PGP discovery needs to know it.
//
// Executable means the owner's execute bit on this platform; DOS had the
// extensions .EXE, .COM and .BAT stand for it.
#include "files/pathclass.h"

#include <cstring>
#include <sys/stat.h>

namespace pgpkw {

int ClassifyPath(const char* path)
{
    // The DOS file-status call refused wildcards; stat would take them literally.
    if (std::strpbrk(path, "?*") != nullptr)
        return kPathUnusable;
    struct stat status;
    if (::stat(path, &status) != 0)
        return kPathUnusable;
    if (S_ISCHR(status.st_mode))
        return kPathUnusable;
    if (S_ISREG(status.st_mode) && (status.st_mode & S_IXUSR) != 0)
        return kPathExecutable;
    if (S_ISDIR(status.st_mode))
        return kPathDirectory;
    return kPathUnusable;
}

}  // namespace pgpkw
