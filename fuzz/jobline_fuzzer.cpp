// ReadJobLine over a job file of any bytes, read line after line with the
// launcher's buffer sizes: every line is terminated inside its buffer, holds
// no line feed, and the file position moves on by exactly what the line took.
#include "jobfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Each read must start where the last one left: the bytes up to and including
// the first line feed, or all it read when a NUL or the buffer's end came first.
void CheckLine(const std::uint8_t* data, std::size_t size, off_t start, off_t end, const char* line,
               std::size_t bufferSize)
{
    const std::size_t available = size - static_cast<std::size_t>(start);
    const std::size_t got = available < bufferSize - 1 ? available : bufferSize - 1;
    const char* bytes = reinterpret_cast<const char*>(data) + start;
    const std::size_t beforeNul = strnlen(bytes, got);
    const void* lineFeed = std::memchr(bytes, '\n', beforeNul);
    std::size_t taken = got;
    std::size_t length = beforeNul;
    if (lineFeed) {
        taken = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - bytes) + 1;
        length = taken - 1;
        if (length > 0 && bytes[length - 1] == '\r')
            --length;
    }
    if (static_cast<std::size_t>(end - start) != taken || std::strlen(line) != length ||
        std::memcmp(line, bytes, length) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int fd = ::memfd_create("job", 0);
    if (fd < 0)
        std::abort();
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    ::lseek(fd, 0, SEEK_SET);

    for (int i = 0;; i = (i + 1) % pgpkw::kJobLineCount) {
        const std::size_t bufferSize = pgpkw::kJobLineSizes[i];
        // Exactly the buffer's size, so that a byte written beyond it is seen.
        auto buffer = std::make_unique<char[]>(bufferSize);
        const off_t start = ::lseek(fd, 0, SEEK_CUR);
        const bool got = pgpkw::ReadJobLine({buffer.get(), bufferSize}, fd);
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (!got) {
            if (static_cast<std::size_t>(start) != size || end != start || buffer[0] != '\0')
                std::abort();
            break;
        }
        CheckLine(data, size, start, end, buffer.get(), bufferSize);
    }
    ::close(fd);
    return 0;
}
