// WipeFile: 512-byte blocks of zero bytes, then the remainder.
//
// The file is the one the launcher opened and checked already: it is wiped
// through that handle, never opened again by name in a folder that others may
// write.
#include "wipe.h"

#include "dos/handles.h"

#include <cstdio>

namespace pgpkw::launcher {

namespace {

constexpr std::size_t kBlockSize = 512;

}  // namespace

void WipeFile(int handle, int passes)
{
    static const char zeros[kBlockSize] = {};
    for (int pass = 0; pass < passes; ++pass) {
        if (!dos::Seek(handle, 0, SEEK_SET).Ok())
            return;
        dos::Result<off_t> length = dos::FileLength(handle);
        off_t remaining = length.Ok() ? length.Value() : 0;
        for (; remaining >= static_cast<off_t>(kBlockSize); remaining -= kBlockSize)
            (void)dos::Write(handle, zeros, kBlockSize);
        if (remaining > 0)
            (void)dos::Write(handle, zeros, static_cast<std::size_t>(remaining));
        (void)dos::Commit(handle);
    }
}

}  // namespace pgpkw::launcher
