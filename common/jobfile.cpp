// Cutting job lines and converting the status text.
#include "jobfile.h"

#include <cstring>

namespace pgpkw {

std::size_t CutJobLine(std::span<char> line, std::size_t got)
{
    char* buffer = line.data();
    buffer[got] = '\0';
    // The search stops at the first NUL byte as well as at the first LF.
    char* lineFeed = static_cast<char*>(std::memchr(buffer, '\n', std::strlen(buffer)));
    if (!lineFeed)
        return got;
    if (lineFeed != buffer && lineFeed[-1] == '\r')
        lineFeed[-1] = '\0';
    *lineFeed = '\0';
    return static_cast<std::size_t>(lineFeed + 1 - buffer);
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
