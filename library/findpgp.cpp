// FindPgpExecutable: the four places where PGP may be, tried in order: the
// PGPPATH variable, WIN.INI's [programs], the registration database, and the
// current directory followed by PATH. What is found is made a full path
// against the current directory (a relative PATH entry, "." or a relative
// PGPPATH), since the launcher runs PGP in the library's folder, where a
// relative path would name another file or none.
#include "globals.h"
#include "helpers.h"
#include "pathjoin.h"
#include "startup.h"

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

bool IsRegularFile(const char* path)
{
    struct stat status;
    return ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

bool Executable(const char* path)
{
    return ClassifyPath(path) == kPathExecutable;
}

// PGPPATH names PGP's directory or PGP itself.
bool FromPgpPath(char* buffer)
{
    const char* value = std::getenv("PGPPATH");
    if (value == nullptr)
        return false;
    lstrcpyn(buffer, value, static_cast<int>(kPathSize));
    switch (ClassifyPath(buffer)) {
    case kPathDirectory:
        JoinPath(buffer, g_state.settings.pgpExe);
        return Executable(buffer);
    case kPathExecutable:
        return true;
    default:
        return false;
    }
}

bool FromWinIni(char* buffer)
{
    GetProfileString(kProgramsSection, g_state.settings.pgpExe, "", buffer, static_cast<int>(kPathSize));
    return buffer[0] != '\0' && Executable(buffer);
}

// The open command of .PGP files: its first word is the program.
bool FromRegistration(char* buffer)
{
    char command[264] = {};
    LONG size = sizeof command;
    if (RegQueryValue(HKEY_CLASSES_ROOT, kOpenCommandKey, command, &size) != ERROR_SUCCESS)
        return false;
    command[sizeof command - 1] = '\0';
    if (char* blank = std::strchr(command, ' '))
        *blank = '\0';
    lstrcpyn(buffer, command, static_cast<int>(kPathSize));
    return Executable(buffer);
}

// As the DOS run time's environment search: the name itself (so relative to
// the current directory), then each PATH entry; any regular file will do.
bool FromSearchPath(char* buffer)
{
    const char* name = g_state.settings.pgpExe;
    buffer[0] = '\0';
    if (IsRegularFile(name)) {
        lstrcpyn(buffer, name, static_cast<int>(kPathSize));
        return true;
    }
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
        lstrcpyn(buffer, directory.c_str(), static_cast<int>(kPathSize));
        JoinPath(buffer, name);
        if (IsRegularFile(buffer))
            return true;
    }
    buffer[0] = '\0';
    return false;
}

// Puts the current directory in front of a relative path; false, with the
// buffer empty, when the whole path does not fit.
bool MakeFullPath(char* buffer)
{
    if (buffer[0] == '/')
        return true;
    char directory[kPathSize];
    char full[kPathSize];
    if (::getcwd(directory, sizeof directory) == nullptr ||
        std::snprintf(full, sizeof full, "%s/%s", directory, buffer) >= static_cast<int>(sizeof full)) {
        buffer[0] = '\0';
        return false;
    }
    lstrcpyn(buffer, full, static_cast<int>(kPathSize));
    return true;
}

}  // namespace

char* FindPgpExecutable(char* buffer)
{
    if ((FromPgpPath(buffer) || FromWinIni(buffer) || FromRegistration(buffer) || FromSearchPath(buffer)) &&
        MakeFullPath(buffer))
        return buffer;
    return nullptr;
}

}  // namespace pgpkw
