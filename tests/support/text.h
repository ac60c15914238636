// Small checks on texts that tests read back.
#pragma once

#include <cstdio>
#include <string>

namespace pgpkw::test {

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Two lower-case hex digits a byte, as the stand-in PGP takes a text that
// must not stand in its own environment (FAKEPGP_SCAN_PROC_HEX).
inline std::string Hex(const std::string& text)
{
    std::string hex;
    char digits[3];
    for (unsigned char c : text) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

}  // namespace pgpkw::test
