// The DOS null device. DOS treated every path whose file name is NUL as the
// null device, whatever its case, directory or extension; here a file that is
// merely called "nul.txt" or "Nul" is a file, as every other program on the
// system sees it. Only the bare value kNullDevice, which the library itself
// writes into the job file's redirection lines, is the null device, and
// becomes /dev/null. Every call of this layer that takes a path goes through
// HostPath.
#pragma once

namespace pgpkw::dos {

inline constexpr char kNullDevice[] = "nul";
inline constexpr char kHostNullDevice[] = "/dev/null";

bool IsNullDevice(const char* path);

// The path to hand to POSIX for the DOS path `path`.
const char* HostPath(const char* path);

}  // namespace pgpkw::dos
