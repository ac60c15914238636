// Path facts that several calls need: full paths, whether a path's directory
// exists, and the running program's file.
#include "kernel/kernel.h"

#include <sys/stat.h>

#include <filesystem>

namespace win16::detail {

std::string AbsolutePath(std::string_view path)
{
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), failure);
    return failure ? std::string(path) : absolute.lexically_normal().string();
}

bool ParentDirectoryExists(std::string_view path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    struct stat status {};
    return ::stat(parent.empty() ? "." : parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string ExecutablePath()
{
    std::error_code failure;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    return failure ? std::string() : program.string();
}

}  // namespace win16::detail
