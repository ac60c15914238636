// Reading job lines and converting the status text.
#include "jobfile.h"

#include "posix/io.h"

#include <cstring>
#include <unistd.h>

namespace pgpkw {

bool ReadJobLine(std::span<char> line, int fd)
{
    if (line.empty())
        return false;
    char* buffer = line.data();
    buffer[0] = '\0';
    if (line.size() == 1)
        return false;

    ssize_t got = posix::ReadOnce(fd, buffer, line.size() - 1);
    if (got <= 0) {
        buffer[0] = '\0';
        return false;
    }
    buffer[got] = '\0';

    // The search stops at the first NUL byte as well as at the first LF.
    char* lineFeed = static_cast<char*>(std::memchr(buffer, '\n', std::strlen(buffer)));
    if (!lineFeed)
        return true;

    off_t unread = got - (lineFeed + 1 - buffer);
    if (lineFeed != buffer && lineFeed[-1] == '\r')
        lineFeed[-1] = '\0';
    *lineFeed = '\0';
    if (unread > 0 && ::lseek(fd, -unread, SEEK_CUR) < 0) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

std::string StatusText(int status)
{
    return std::to_string(status);
}

bool HoldsStatusText(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    return *p >= '0' && *p <= '9';
}

std::int16_t ParseStatusText(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Unsigned arithmetic wraps as the 16-bit original did; only the low 16
    // bits of the value are kept.
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative)
        value = 0u - value;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
}

}  // namespace pgpkw
