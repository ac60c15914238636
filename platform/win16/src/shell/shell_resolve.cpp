// Finding the program file that ShellExecute is to start.
#include "kernel/kernel.h"
#include "shell/shell.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace win16::detail {
namespace {

bool IsDirectory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A bare name's candidate exists when something other than a directory has
// that name; whether it may run is decided afterwards, as Windows decides on
// the first file found.
bool Exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::string InDirectory(const std::string& directory, const std::string& name)
{
    return (directory.empty() ? std::string(".") : directory) + "/" + name;
}

// Executable means the owner's execute permission bit here, whatever the
// name's extension.
ResolvedProgram Check(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return {{}, ParentDirectoryExists(path) ? kShellFileNotFound : kShellPathNotFound};
        return {{}, errno == EACCES ? kShellAccessDenied : kShellPathNotFound};
    }
    if (!S_ISREG(status.st_mode) || (status.st_mode & S_IXUSR) == 0)
        return {{}, kShellAccessDenied};
    return {AbsolutePath(path), 0};
}

}  // namespace

ResolvedProgram ResolveProgram(const char* file, const char* directory)
{
    if (file == nullptr || *file == '\0')
        return {{}, kShellFileNotFound};
    const std::string name(file);
    const std::string start = directory != nullptr ? directory : "";
    if (!start.empty() && !IsDirectory(start))
        return {{}, kShellPathNotFound};

    if (name.find('/') != std::string::npos)
        return Check(name.front() == '/' || start.empty() ? name : InDirectory(start, name));

    if (const std::string candidate = InDirectory(start, name); Exists(candidate))
        return Check(candidate);
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (path != nullptr) {
        const std::size_t colon = rest.find(':');
        // An empty entry of PATH is the current directory.
        if (const std::string candidate = InDirectory(std::string(rest.substr(0, colon)), name); Exists(candidate))
            return Check(candidate);
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return {{}, kShellFileNotFound};
}

}  // namespace win16::detail
