// CopyWhole: the copy for texts that a cut would change, such as a path (a
// cut one names another file).
#pragma once

#include <cstring>
#include <span>
#include <string_view>

namespace pgpkw {

// Copies `text` and a terminator into `buffer` when they fit; else leaves
// `buffer` empty and returns false.
inline bool CopyWhole(std::span<char> buffer, std::string_view text)
{
    if (buffer.empty())
        return false;
    if (text.size() >= buffer.size()) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer.data(), text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

}  // namespace pgpkw
