// The lstr string functions of KERNEL over 8-bit, zero-terminated texts.
// A null text counts as the empty text, as KERNEL tolerated it.
#include "kernel/kernel.h"

#include <cstring>

namespace {

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

int Sign(int difference)
{
    return (difference > 0) - (difference < 0);
}

// Byte-wise comparison through `fold`; negative, 0 or positive.
template <typename Fold>
int Compare(const char* a, const char* b, Fold fold)
{
    const auto* x = reinterpret_cast<const unsigned char*>(OrEmpty(a));
    const auto* y = reinterpret_cast<const unsigned char*>(OrEmpty(b));
    while (*x != 0 && fold(*x) == fold(*y)) {
        ++x;
        ++y;
    }
    return Sign(static_cast<int>(fold(*x)) - static_cast<int>(fold(*y)));
}

}  // namespace

WIN16_API int lstrlen(LPCSTR text)
{
    return static_cast<int>(std::strlen(OrEmpty(text)));
}

WIN16_API LPSTR lstrcpy(LPSTR to, LPCSTR from)
{
    return std::strcpy(to, OrEmpty(from));
}

// lstrcpyn: `count` includes the terminator, so at most count - 1 characters
// are copied and the result is always terminated; a count of 0 or less
// leaves `to` untouched.
WIN16_API LPSTR lstrcpyn(LPSTR to, LPCSTR from, int count)
{
    if (count > 0)
        win16::detail::CopyCut(OrEmpty(from), to, count);
    return to;
}

WIN16_API LPSTR lstrcat(LPSTR to, LPCSTR from)
{
    return std::strcat(to, OrEmpty(from));
}

// lstrcmp and lstrcmpi compare bytes in the Windows character set (here
// ISO 8859-1, folded for lstrcmpi); the result is -1, 0 or 1.
WIN16_API int lstrcmp(LPCSTR a, LPCSTR b)
{
    return Compare(a, b, [](unsigned char c) { return c; });
}

WIN16_API int lstrcmpi(LPCSTR a, LPCSTR b)
{
    return Compare(a, b, win16::detail::FoldCase);
}
