// DOS paths: splitting one into its parts, and JoinPath, the one rule by which
// both deliverables put a file name into a directory (the library, a Windows
// program, runs on DOS's paths as Windows did). The whole first argument
// counts as a directory; only the file name and extension of the second are
// kept.
#pragma once

#include <cstddef>
#include <span>

namespace pgpkw::dos {

inline constexpr std::size_t kPathSize = 260;  // 259 characters and the terminator
// A buffer that holds one path.
using PathBuffer = std::span<char, kPathSize>;

// The four parts of a DOS path, each cut to 255 characters.
struct PathParts {
    char drive[256];      // a letter and a colon, or empty
    char directory[256];  // up to and including the last '\' or '/'
    char name[256];       // up to the last dot behind the last separator
    char extension[256];  // from that dot on, the dot included
};

void SplitPath(const char* path, PathParts& parts);

// Joins `name` to the directory `path` (changed in place) and returns `path`.
// Splitting accepts '\', '/' and a drive prefix; joining puts '/' between the
// directory and the name on this platform. A result that would not fit is cut
// to kPathSize - 1 characters.
char* JoinPath(PathBuffer path, const char* name);
// JoinPath for a path that is to be used: false when the result was cut (it
// then ends in another name, and may be shown but not used).
bool JoinWholePath(PathBuffer path, const char* name);

}  // namespace pgpkw::dos
