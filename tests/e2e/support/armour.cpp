// The armour's base64, checksum and lines.
#include "armour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace e2e {

namespace {

// Armour writes packet bytes as base64 in 64-character lines, followed by their CRC-24, also in
// base64. Dearmour cuts out the text between the blank line and the checksum line and decodes it.
// It leaves the checksum value unread, so altered packets get a matching one by going through
// Armour again.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& bytes)
{
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        std::uint32_t group = 0;
        std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        // A group of n bytes gives n + 1 characters, then padding: the single byte 0x41 becomes
        // the group 0x410000 and the text "QQ==".
        for (std::size_t i = 0; i < 4; ++i)
            text += i <= count ? kBase64[group >> (18 - 6 * i) & 0x3F] : '=';
    }
    return text;
}

std::string Unbase64(const std::string& text)
{
    std::string bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        const char* found = std::strchr(kBase64, c);
        // strchr also finds the terminator, so without the first test a null character would
        // decode as 64.
        if (c == '\0' || found == nullptr)
            continue;  // line ends and the padding
        group = group << 6 | static_cast<std::uint32_t>(found - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(group >> bits & 0xFF);
        }
    }
    return bytes;
}

std::uint32_t Crc24(const std::string& bytes)
{
    std::uint32_t crc = 0xB704CE;
    for (unsigned char byte : bytes) {
        crc ^= static_cast<std::uint32_t>(byte) << 16;
        for (int i = 0; i < 8; ++i) {
            crc <<= 1;
            // The polynomial includes bit 24, so the XOR also clears the bit just shifted out.
            if (crc & 0x1000000)
                crc ^= 0x1864CFB;
        }
    }
    return crc & 0xFFFFFF;
}

}  // namespace

std::string Armour(const std::string& packets)
{
    std::string body = Base64(packets);
    std::string text = "-----BEGIN PGP MESSAGE-----\n\n";
    for (std::size_t at = 0; at < body.size(); at += 64)
        text += body.substr(at, 64) + "\n";
    std::uint32_t crc = Crc24(packets);
    std::string crcBytes{static_cast<char>(crc >> 16), static_cast<char>(crc >> 8 & 0xFF),
                         static_cast<char>(crc & 0xFF)};
    return text + "=" + Base64(crcBytes) + "\n-----END PGP MESSAGE-----\n";
}

std::string Dearmour(const std::string& text)
{
    std::size_t start = text.find("\n\n");
    // Padding is not mistaken for the checksum: 64 is a multiple of four, so no body line starts
    // with "=".
    std::size_t end = text.find("\n=", start);
    EXPECT_NE(start, std::string::npos) << text;
    EXPECT_NE(end, std::string::npos) << text;
    return Unbase64(text.substr(start + 2, end - start - 2));
}

}  // namespace e2e
