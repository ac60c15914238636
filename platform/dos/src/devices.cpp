// Mapping DOS device names onto this platform's devices.
#include "dos/devices.h"

#include <cstring>

namespace pgpkw::dos {

bool IsNullDevice(const char* path)
{
    return std::strcmp(path, kNullDevice) == 0;
}

const char* HostPath(const char* path)
{
    return IsNullDevice(path) ? kHostNullDevice : path;
}

}  // namespace pgpkw::dos
