// Path splitting and joining, for the launcher and the library alike.
#include "dos/paths.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace pgpkw::dos {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// A letter and a colon in front: 2, else 0.
std::size_t DriveLength(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

void CopyPart(char* out, const char* begin, const char* end)
{
    std::size_t length = static_cast<std::size_t>(end - begin);
    if (length > 255)
        length = 255;
    std::memcpy(out, begin, length);
    out[length] = '\0';
}

}  // namespace

void SplitPath(const char* path, PathParts& parts)
{
    const char* end = path + std::strlen(path);
    const char* p = path + DriveLength(path);
    CopyPart(parts.drive, path, p);

    const char* lastSeparator = nullptr;
    for (const char* q = p; q < end; ++q)
        if (IsSeparator(*q))
            lastSeparator = q;
    const char* nameStart = lastSeparator ? lastSeparator + 1 : p;
    CopyPart(parts.directory, p, nameStart);

    const char* dot = std::strrchr(nameStart, '.');
    const char* nameEnd = dot ? dot : end;
    CopyPart(parts.name, nameStart, nameEnd);
    CopyPart(parts.extension, nameEnd, end);
}

char* JoinPath(PathBuffer buffer, const char* name)
{
    char* path = buffer.data();
    // The whole path is the directory, its last component included (a POSIX
    // name that begins with a dot, /home/u/.tmp, too). It is taken as it
    // stands, not rebuilt from its split parts: those are cut to 255
    // characters, which would drop the middle of a longer directory.
    std::string joined = path;
    if (joined.size() > DriveLength(joined) && !IsSeparator(joined.back()))
        joined += '/';

    // Of the name only its file name and extension, behind its drive and its
    // last separator.
    const std::string_view file(name);
    std::size_t fileStart = DriveLength(file);
    for (std::size_t i = fileStart; i < file.size(); ++i)
        if (IsSeparator(file[i]))
            fileStart = i + 1;
    joined += file.substr(fileStart);

    std::size_t length = std::min(joined.size(), kPathSize - 1);
    std::memcpy(path, joined.data(), length);
    path[length] = '\0';
    return path;
}

bool JoinWholePath(PathBuffer path, const char* name)
{
    JoinPath(path, name);
    PathParts wanted, joined;
    SplitPath(name, wanted);
    SplitPath(path.data(), joined);
    return std::strcmp(wanted.name, joined.name) == 0 && std::strcmp(wanted.extension, joined.extension) == 0;
}

}  // namespace pgpkw::dos
