// The DOS null device. DOS treats every path whose file name is NUL as the
// null device, whatever its case, directory or extension ("nul", "NUL.TXT",
// "C:\TEMP\Nul"). The job file names it in its redirection lines ("nul"), and
// here it becomes /dev/null. Every call of this layer that takes a path goes
// through HostPath.
#pragma once

namespace pgpkw::dos {

inline constexpr char kHostNullDevice[] = "/dev/null";

bool IsNullDevice(const char* path);

// The path to hand to POSIX for the DOS path `path`.
const char* HostPath(const char* path);

}  // namespace pgpkw::dos
