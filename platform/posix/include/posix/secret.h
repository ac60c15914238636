// SecretBuffer: bytes that hold a secret (a pass phrase, or a command tail
// with one in it), in one fixed place that is never copied and is wiped when
// it goes. WipeBytes overwrites any other copy the same way.
#pragma once

#include <cstddef>
#include <span>
#include <string.h>

namespace pgpkw::posix {

// Overwrites the bytes with zeros in a way that the compiler may not drop.
inline void WipeBytes(std::span<char> bytes)
{
    ::explicit_bzero(bytes.data(), bytes.size());
}

template <std::size_t Size>
class SecretBuffer {
public:
    SecretBuffer() = default;
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    ~SecretBuffer() { Wipe(); }

    // The whole buffer, NUL-filled at first.
    char (&Text())[Size] { return m_text; }
    const char (&Text() const)[Size] { return m_text; }
    void Wipe() { WipeBytes(m_text); }

private:
    char m_text[Size] = {};
};

}  // namespace pgpkw::posix
