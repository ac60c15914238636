// ClassifyPath: what a path names, as PGP discovery needs to know it.
//
// Executable means the owner's execute bit on this platform; DOS had the
// extensions .EXE, .COM and .BAT stand for it.
#include "files/pathclass.h"

#include <cstring>
#include <sys/stat.h>

namespace pgpkw {

PathClass ClassifyPath(const char* path)
{
    // The DOS file-status call refused wildcards; stat would take them literally.
    if (std::strpbrk(path, "?*") != nullptr)
        return PathClass::Unusable;
    struct stat status;
    if (::stat(path, &status) != 0)
        return PathClass::Unusable;
    if (S_ISCHR(status.st_mode))
        return PathClass::Unusable;
    if (S_ISREG(status.st_mode) && (status.st_mode & S_IXUSR) != 0)
        return PathClass::Executable;
    if (S_ISDIR(status.st_mode))
        return PathClass::Directory;
    return PathClass::Unusable;
}

}  // namespace pgpkw
