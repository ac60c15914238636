// Shared by the layer's sources: turning a failed POSIX call into an Error.
#pragma once

#include "dos/result.h"

#include <cerrno>

namespace pgpkw::dos {

// The error of the POSIX call that has just failed.
inline Error LastError()
{
    return Error{errno != 0 ? errno : EIO};
}

// Runs `call` again while it is interrupted by a signal.
template <typename Call>
auto RetryOnInterrupt(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

}  // namespace pgpkw::dos
