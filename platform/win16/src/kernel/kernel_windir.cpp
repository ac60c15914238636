// The Windows directory: the home of WIN.INI and of the registration database
// REG.DAT.
//
// It is named by the environment variable WINDIR. Without it (or when it is
// empty) it is ${XDG_CONFIG_HOME:-$HOME/.config}/pgpkw/windows: a per-user
// configuration folder that a person creates and edits by hand; the layer
// only reads from it. XDG_CONFIG_HOME counts only when it is an absolute path,
// and HOME, when unset, is taken from the password database.
#include "kernel/kernel.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace win16::detail {
namespace {

std::string HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

}  // namespace

std::string WindowsDirectory()
{
    if (const char* windir = std::getenv("WINDIR"); windir != nullptr && *windir != '\0')
        return windir;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base = (config != nullptr && config[0] == '/') ? std::string(config) : HomeDirectory() + "/.config";
    return base + "/pgpkw/windows";
}

std::string InWindowsDirectory(std::string_view file)
{
    if (file.find('/') != std::string_view::npos)
        return std::string(file);
    return WindowsDirectory() + "/" + std::string(file);
}

}  // namespace win16::detail
