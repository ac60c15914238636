// The status text: every 16-bit status comes back from its text unchanged,
// and ParseStatusText takes any bytes the library may read back (at most
// kStatusReadLength of them, terminated) without reading beyond them.
#include "jobfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 2) {
        std::int16_t status;
        std::memcpy(&status, data, sizeof status);
        const std::string text = pgpkw::StatusText(status);
        if (text.size() > pgpkw::kStatusReadLength || pgpkw::ParseStatusText(text.c_str()) != status)
            std::abort();
    }

    // What the library reads back: the first bytes of the job file, cut and
    // terminated, in a buffer of exactly that size.
    const std::size_t length = size < pgpkw::kStatusReadLength ? size : pgpkw::kStatusReadLength;
    auto text = std::make_unique<char[]>(length + 1);
    std::memcpy(text.get(), data, length);
    text[length] = '\0';
    pgpkw::ParseStatusText(text.get());
    return 0;
}
