// ASCII armour's base64 digits, as the message kind and the signing key IDs
// read them.
#pragma once

#include <optional>

namespace pgpkw::kwpgp {

inline std::optional<unsigned> Base64Digit(char digit)
{
    if (digit >= 'A' && digit <= 'Z')
        return digit - 'A';
    if (digit >= 'a' && digit <= 'z')
        return digit - 'a' + 26;
    if (digit >= '0' && digit <= '9')
        return digit - '0' + 52;
    if (digit == '+')
        return 62;
    if (digit == '/')
        return 63;
    return std::nullopt;
}

}  // namespace pgpkw::kwpgp
