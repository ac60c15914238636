// FindPgpExecutable: the four places where PGP may be, tried in order: the
// PGPPATH variable, WIN.INI's [programs], the registration database, and the
// current directory followed by PATH. What is found is made a full path
// against the current directory (a relative PATH entry, "." or a relative
// PGPPATH), since the launcher runs PGP in the library's folder, where a
// relative path would name another file or none.
#include "text/copywhole.h"
#include "exports/globals.h"
#include "files/pathclass.h"
#include "dos/paths.h"
#include "exports/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpkw {

namespace {

constexpr char kProgramsSection[] = "programs";
constexpr char kOpenCommandKey[] = ".PGP\\shell\\open\\command";
// The separator of PATH entries on this platform (';' on DOS).
constexpr char kPathListSeparator = ':';
// Values that hold a path are read into buffers longer than a path, so that
// a path too long for one is seen as such instead of cut into another name.
constexpr std::size_t kProfileValueSize = dos::kPathSize + 1;
constexpr std::size_t kOpenCommandSize = dos::kPathSize + 4;

bool IsRegularFile(const char* path)
{
    struct stat status;
    return ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool Executable(const char* path)
{
    return ClassifyPath(path) == PathClass::Executable;
}

// PGPPATH names PGP's directory or PGP itself.
bool FromPgpPath(dos::PathBuffer buffer)
{
    const char* value = std::getenv("PGPPATH");
    if (value == nullptr || !CopyWhole(buffer, value))
        return false;
    switch (ClassifyPath(buffer.data())) {
    case PathClass::Directory:
        return dos::JoinWholePath(buffer, g_state.settings.pgpExe) && Executable(buffer.data());
    case PathClass::Executable:
        return true;
    default:
        return false;
    }
}

bool FromWinIni(dos::PathBuffer buffer)
{
    char value[kProfileValueSize] = {};
    GetProfileString(kProgramsSection, g_state.settings.pgpExe, "", value, static_cast<int>(sizeof value));
    return value[0] != '\0' && CopyWhole(buffer, value) && Executable(buffer.data());
}

// The open command of .PGP files: its first word is the program.
bool FromRegistration(dos::PathBuffer buffer)
{
    char command[kOpenCommandSize] = {};
    LONG size = sizeof command;
    if (RegQueryValue(HKEY_CLASSES_ROOT, kOpenCommandKey, command, &size) != ERROR_SUCCESS)
        return false;
    command[sizeof command - 1] = '\0';
    if (char* blank = std::strchr(command, ' '))
        *blank = '\0';
    return CopyWhole(buffer, command) && Executable(buffer.data());
}

// As the DOS run time's environment search: the name itself (so relative to
// the current directory), then each PATH entry; any regular file will do.
bool FromSearchPath(dos::PathBuffer buffer)
{
    const char* name = g_state.settings.pgpExe;
    buffer[0] = '\0';
    if (IsRegularFile(name))
        return CopyWhole(buffer, name);
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string_view entries(path);
    while (!entries.empty()) {
        std::size_t end = entries.find(kPathListSeparator);
        std::string directory(entries.substr(0, end));
        entries = end == std::string_view::npos ? std::string_view() : entries.substr(end + 1);
        if (directory.empty())
            continue;  // the current directory, already searched
        if (CopyWhole(buffer, directory) && dos::JoinWholePath(buffer, name) && IsRegularFile(buffer.data()))
            return true;
    }
    buffer[0] = '\0';
    return false;
}

// Puts the current directory in front of a relative path; false, with the
// buffer empty, when the whole path does not fit.
bool MakeFullPath(dos::PathBuffer buffer)
{
    if (buffer[0] == '/')
        return true;
    char directory[dos::kPathSize];
    if (::getcwd(directory, sizeof directory) == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    return CopyWhole(buffer, std::string(directory) + "/" + buffer.data());
}

}  // namespace

char* FindPgpExecutable(dos::PathBuffer buffer)
{
    if ((FromPgpPath(buffer) || FromWinIni(buffer) || FromRegistration(buffer) || FromSearchPath(buffer)) &&
        MakeFullPath(buffer))
        return buffer.data();
    return nullptr;
}

}  // namespace pgpkw
