// Mapping DOS device names onto this platform's devices.
#include "dos/devices.h"

#include "pathjoin.h"

#include <strings.h>

namespace pgpkw::dos {

bool IsNullDevice(const char* path)
{
    PathParts parts;
    SplitPath(path, parts);
    return ::strcasecmp(parts.name, "nul") == 0;
}

const char* HostPath(const char* path)
{
    return IsNullDevice(path) ? kHostNullDevice : path;
}

}  // namespace pgpkw::dos
