// The environment over getenv, putenv and unsetenv.
#include "dos/environment.h"

#include "syscall.h"

#include <cstdlib>

namespace pgpkw::dos {

char* GetEnvironment(const char* name)
{
    return std::getenv(name);
}

Result<void> PutEnvironment(char* entry)
{
    if (::putenv(entry) != 0)
        return LastError();
    return {};
}

Result<void> RemoveEnvironment(const char* name)
{
    if (::unsetenv(name) != 0)
        return LastError();
    return {};
}

}  // namespace pgpkw::dos
