// WipeFile: 512-byte blocks of zero bytes, then the remainder.
#include "wipe.h"

#include "dos/handles.h"

namespace pgpkw::launcher {

namespace {

constexpr std::size_t kBlockSize = 512;

}  // namespace

void WipeFile(const char* path, int passes)
{
    static const char zeros[kBlockSize] = {};
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass opens the file afresh, so it starts from the beginning.
        dos::Result<int> opened = dos::OpenForWriting(path);
        if (!opened.Ok())
            return;
        dos::UniqueHandle file(opened.Value());
        dos::Result<off_t> length = dos::FileLength(file.Get());
        off_t remaining = length.Ok() ? length.Value() : 0;
        for (; remaining >= static_cast<off_t>(kBlockSize); remaining -= kBlockSize)
            (void)dos::Write(file.Get(), zeros, kBlockSize);
        if (remaining > 0)
            (void)dos::Write(file.Get(), zeros, static_cast<std::size_t>(remaining));
        (void)dos::Commit(file.Get());
    }
}

}  // namespace pgpkw::launcher
