// Path splitting and joining shared by the library and the launcher.
#include "pathjoin.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace pgpkw {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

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
    const char* p = path;
    const char* end = path + std::strlen(path);
    if (end - p >= 2 && p[1] == ':') {
        CopyPart(parts.drive, p, p + 2);
        p += 2;
    } else {
        parts.drive[0] = '\0';
    }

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

char* JoinPath(char* path, const char* name)
{
    PathParts dir;
    SplitPath(path, dir);

    // The path's own last component belongs to the directory. A POSIX name
    // that begins with a dot (/home/u/.tmp) splits into an empty name and an
    // "extension"; it is a directory all the same.
    std::string joined = std::string(dir.drive) + dir.directory + dir.name + dir.extension;
    if (joined.size() > std::strlen(dir.drive) && !IsSeparator(joined.back()))
        joined += '/';

    PathParts file;
    SplitPath(name, file);
    // The split's extension always begins with its dot.
    joined += file.name;
    joined += file.extension;

    std::size_t length = std::min(joined.size(), kPathSize - 1);
    std::memcpy(path, joined.data(), length);
    path[length] = '\0';
    return path;
}

}  // namespace pgpkw
