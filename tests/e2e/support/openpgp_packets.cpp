// OpenPGP data written byte by byte.
#include "openpgp_packets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace e2e {

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The register starts at 0xB704CE, so that is also the checksum of empty input.
std::uint32_t Crc24(const std::string& bytes)
{
    std::uint32_t crc = 0xB704CE;
    for (unsigned char byte : bytes) {
        crc ^= static_cast<std::uint32_t>(byte) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            // Bit 24 is set when a one was shifted out of the 24-bit register. The constant has
            // that bit too, so the XOR clears it and the value stays within 24 bits.
            if (crc & 0x1000000)
                crc ^= 0x1864CFB;
        }
    }
    return crc & 0xFFFFFF;
}

std::string Base64(const std::string& bytes)
{
    const char* digits = kBase64Digits;
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        // Missing bytes of the last group count as zero bits, and their digits become '='. The
        // single byte 0x41 gives the digits 16 and 16 and two pads: "QQ==".
        std::uint32_t group = static_cast<unsigned char>(bytes[at]) << 16;
        if (at + 1 < bytes.size())
            group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (at + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[at + 2]);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += at + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        text += at + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

std::string Unbase64(const std::string& text)
{
    std::string bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        // strchr also finds the terminating null, so a null character needs its own test or it
        // would count as digit 64.
        const char* found = std::strchr(kBase64Digits, c);
        if (c == '\0' || found == nullptr)
            continue;  // line ends and the padding
        // Used bits are not cleared; they move up and out of the unsigned group. After "QQ" 12
        // bits are in: the byte 0x41 goes out, and the 4 bits left over are dropped at the end.
        group = group << 6 | static_cast<std::uint32_t>(found - kBase64Digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(group >> bits & 0xFF);
        }
    }
    return bytes;
}

std::string BigEndian32(std::uint32_t value)
{
    // The braces make a string of exactly four characters, zeros included: 1600000000 is
    // 0x5F5E1000 and gives 5F 5E 10 00.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 8 & 0xFF),
            static_cast<char>(value & 0xFF)};
}

// A version 4 public key packet (old format, tag 6) of an Ed25519 key. The
// creation time is part of the fingerprint, so each time makes another key.
std::string Ed25519KeyPacket(std::uint32_t created)
{
    static const char curve[] = "\x09\x2B\x06\x01\x04\x01\xDA\x47\x0F\x01";  // OID 1.3.6.1.4.1.11591.15.1
    std::string point = "\x01\x07\x40";  // an MPI of 263 bits: the 0x40 prefix and 32 bytes
    for (int i = 1; i <= 32; ++i)
        point += static_cast<char>(i);
    std::string body = "\x04" + BigEndian32(created) + "\x16" + std::string(curve, sizeof curve - 1) + point;
    // One length byte is enough: the body is 1 + 4 + 1 + 10 + 3 + 32 = 51 bytes, whatever the
    // creation time.
    return std::string("\x98") + static_cast<char>(body.size()) + body;
}

}  // namespace

std::string Armour(const std::string& packets, const std::string& label)
{
    std::string body = Base64(packets);
    std::string text = "-----BEGIN PGP " + label + "-----\n\n";
    for (std::size_t at = 0; at < body.size(); at += 64)
        text += body.substr(at, 64) + "\n";
    std::uint32_t crc = Crc24(packets);
    std::string crcBytes = {static_cast<char>(crc >> 16), static_cast<char>(crc >> 8), static_cast<char>(crc)};
    return text + "=" + Base64(crcBytes) + "\n-----END PGP " + label + "-----\n";
}

std::string Dearmour(const std::string& text)
{
    std::size_t start = text.find("\n\n");
    // In text from Armour no body line begins with '=': lines break after 64 digits, a multiple of
    // four, so padding cannot come first on a line.
    std::size_t end = text.find("\n=", start);
    EXPECT_NE(start, std::string::npos) << text;
    EXPECT_NE(end, std::string::npos) << text;
    return Unbase64(text.substr(start + 2, end - start - 2));
}

std::string KeysWithoutUserIds(std::size_t count)
{
    constexpr std::uint32_t kFirstCreated = 1600000000;  // September 2020
    std::string packets;
    for (std::size_t i = 0; i < count; ++i)
        packets += Ed25519KeyPacket(kFirstCreated + static_cast<std::uint32_t>(i));
    return Armour(packets, "PUBLIC KEY BLOCK");
}

}  // namespace e2e
