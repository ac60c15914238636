// What a path names, as PGP discovery needs to know it.
#pragma once

namespace pgpkw {

enum class PathClass {
    Unusable,    // missing, not examinable, holding '?' or '*', a character
                 // device, or a regular file without the owner's execute bit
    Directory,   // a directory
    Executable,  // a regular file with the owner's execute bit
};

PathClass ClassifyPath(const char* path);

}  // namespace pgpkw
