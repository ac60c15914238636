// What a path names, as PGP discovery needs to know it.
#pragma once

namespace pgpkw {

// Path classes.
inline constexpr int kPathUnusable = 0;
inline constexpr int kPathDirectory = 1;
inline constexpr int kPathExecutable = 2;

// 0: missing, not examinable, holding '?' or '*', a character device, or a
// regular file without the owner's execute bit; 1: a directory; 2: a regular
// file with the owner's execute bit.
int ClassifyPath(const char* path);

}  // namespace pgpkw
