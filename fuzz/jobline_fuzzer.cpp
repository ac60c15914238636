// CutJobLine over a job file of any bytes, read line after line as the
// launcher reads it, with its buffer sizes: every line is terminated inside
// its buffer, holds no line feed, and the next read starts exactly where the
// line ended.
#include "jobfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What the line must be and take, worked out from the bytes alone: the bytes
// up to and including the first line feed, or all of them when a NUL or the
// buffer's end came first.
void CheckLine(const char* bytes, std::size_t got, const char* line, std::size_t taken)
{
    const std::size_t beforeNul = strnlen(bytes, got);
    const void* lineFeed = std::memchr(bytes, '\n', beforeNul);
    std::size_t expectedTaken = got;
    std::size_t length = beforeNul;
    if (lineFeed) {
        expectedTaken = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - bytes) + 1;
        length = expectedTaken - 1;
        if (length > 0 && bytes[length - 1] == '\r')
            --length;
    }
    if (taken != expectedTaken || std::strlen(line) != length || std::memcmp(line, bytes, length) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    std::size_t position = 0;
    for (int i = 0; position < size; i = (i + 1) % pgpkw::kJobLineCount) {
        const std::size_t bufferSize = pgpkw::kJobLineSizes[i];
        // Exactly the buffer's size, so that a byte written beyond it is seen.
        auto buffer = std::make_unique<char[]>(bufferSize);
        const std::size_t got = std::min(size - position, bufferSize - 1);
        std::memcpy(buffer.get(), bytes + position, got);
        const std::size_t taken = pgpkw::CutJobLine({buffer.get(), bufferSize}, got);
        // Every line takes at least one byte, so the reading comes to an end.
        CheckLine(bytes + position, got, buffer.get(), taken);
        position += taken;
    }
    return 0;
}
