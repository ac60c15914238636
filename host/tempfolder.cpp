// Choosing, making and checking kwhost's default temp folder.
#include "tempfolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kwhost {

namespace {

constexpr char kRuntimeSubfolder[] = "pgpkw";
constexpr char kSharedSubfolderPrefix[] = "pgpkw-";

bool IsSet(const char* name)
{
    return std::getenv(name) != nullptr;
}

// Why `status` (of lstat) is no private folder of this user's; empty when it
// is one.
std::string PrivateFolderProblem(const std::string& path, const struct stat& status)
{
    if (!S_ISDIR(status.st_mode))
        return path + " is not a directory";
    if (status.st_uid != ::geteuid())
        return path + " belongs to another user (uid " + std::to_string(status.st_uid) + ")";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return path + " may be written by other users";
    return {};
}

// The user's runtime folder, when it is one: a directory of the user's that
// no one else may enter.
bool IsRuntimeFolder(const char* path)
{
    struct stat status {};
    return path != nullptr && path[0] == '/' && ::lstat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Makes `path` (mode 0700) unless it is there, and checks it either way.
std::string MakePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot make " + path + ": " + std::strerror(errno);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return path + ": " + std::strerror(errno);
    return PrivateFolderProblem(path, status);
}

std::string ChosenFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsRuntimeFolder(runtime))
        return std::string(runtime) + "/" + kRuntimeSubfolder;
    const char* tmpdir = std::getenv("TMPDIR");
    std::string base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return (base == "/" ? "" : base) + "/" + kSharedSubfolderPrefix + std::to_string(::geteuid());
}

}  // namespace

std::string ProvideTempFolder()
{
    if (IsSet("TEMP") || IsSet("TMP"))
        return {};
    const std::string folder = ChosenFolder();
    if (std::string problem = MakePrivateFolder(folder); !problem.empty())
        return problem + "; set TEMP to a folder of your own";
    if (::setenv("TEMP", folder.c_str(), 1) != 0)
        return std::string("cannot set TEMP: ") + std::strerror(errno);
    return {};
}

}  // namespace kwhost
