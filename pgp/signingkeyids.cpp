// Reading the signing key IDs out of a clear-signed message's signature
// block: its armour, then its packets, then their subpackets.
#include "signingkeyids.h"

#include "armour.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace pgpkw::kwpgp {

namespace {

constexpr std::string_view kSignatureStart = "-----BEGIN PGP SIGNATURE-----";
constexpr std::string_view kSignatureEnd = "-----END PGP SIGNATURE-----";
constexpr std::size_t kKeyIdBytes = 8;
constexpr unsigned kSignatureTag = 2;
constexpr unsigned kIssuerSubpacket = 16;
constexpr unsigned kIssuerFingerprintSubpacket = 33;

using Bytes = std::basic_string_view<std::uint8_t>;

// The lines of a text, a line feed (and a CR before it) taken off each.
class Lines {
public:
    explicit Lines(std::string_view text) : m_rest(text) {}
    std::optional<std::string_view> Next()
    {
        if (m_rest.empty())
            return std::nullopt;
        std::size_t end = m_rest.find('\n');
        std::string_view line = m_rest.substr(0, end);
        m_rest.remove_prefix(end == std::string_view::npos ? m_rest.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        return line;
    }

private:
    std::string_view m_rest;
};

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The bytes of a block's base64 lines, which end at its checksum line ("=")
// or its end line; none when a digit is wrong or the end line does not come.
std::optional<std::basic_string<std::uint8_t>> DecodeBlock(Lines& lines)
{
    std::basic_string<std::uint8_t> bytes;
    unsigned bits = 0;
    unsigned pending = 0;
    bool inBody = false;
    bool ended = false;
    while (std::optional<std::string_view> line = lines.Next()) {
        if (line->starts_with(kSignatureEnd))
            return bytes;
        if (!inBody) {
            // The armour's header lines end at a blank line.
            inBody = IsBlank(*line);
            continue;
        }
        if (line->starts_with('=') || ended) {
            ended = true;
            continue;
        }
        for (char digit : *line) {
            if (digit == ' ' || digit == '\t')
                continue;
            // Padding ends the bytes.
            if (digit == '=') {
                ended = true;
                break;
            }
            std::optional<unsigned> value = Base64Digit(digit);
            if (!value)
                return std::nullopt;
            pending = (pending << 6) | *value;
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes += static_cast<std::uint8_t>(pending >> bits);
                pending &= (1u << bits) - 1;
            }
        }
    }
    return std::nullopt;
}

std::string Hex(Bytes bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint8_t byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

// Takes `count` bytes off the front of `bytes`; none when there are fewer.
std::optional<Bytes> Take(Bytes& bytes, std::size_t count)
{
    if (bytes.size() < count)
        return std::nullopt;
    Bytes taken = bytes.substr(0, count);
    bytes.remove_prefix(count);
    return taken;
}

std::optional<std::size_t> BigEndian(std::optional<Bytes> bytes)
{
    if (!bytes)
        return std::nullopt;
    std::size_t value = 0;
    for (std::uint8_t byte : *bytes)
        value = (value << 8) | byte;
    return value;
}

// The key ID that an issuer (fingerprint) subpacket names: a v4 fingerprint
// ends with it, a v5 one begins with it.
std::optional<std::string> IssuerOf(unsigned type, Bytes data)
{
    if (type == kIssuerSubpacket && data.size() == kKeyIdBytes)
        return Hex(data);
    if (type != kIssuerFingerprintSubpacket || data.empty())
        return std::nullopt;
    if (data[0] == 4 && data.size() == 1 + 20)
        return Hex(data.substr(1 + 20 - kKeyIdBytes));
    if (data[0] == 5 && data.size() == 1 + 32)
        return Hex(data.substr(1, kKeyIdBytes));
    return std::nullopt;
}

// The issuers that a subpacket area names; false when it cannot be read.
bool ReadSubpackets(Bytes area, std::vector<std::string>& issuers)
{
    while (!area.empty()) {
        std::size_t length = area[0];
        std::size_t lengthBytes = 1;
        if (length >= 255) {
            if (area.size() < 5)
                return false;
            length = *BigEndian(area.substr(1, 4));
            lengthBytes = 5;
        } else if (length >= 192) {
            if (area.size() < 2)
                return false;
            length = ((length - 192) << 8) + area[1] + 192;
            lengthBytes = 2;
        }
        area.remove_prefix(lengthBytes);
        std::optional<Bytes> subpacket = Take(area, length);
        if (!subpacket || subpacket->empty())
            return false;
        if (std::optional<std::string> issuer = IssuerOf((*subpacket)[0] & 0x7F, subpacket->substr(1)))
            issuers.push_back(std::move(*issuer));
    }
    return true;
}

// The key IDs that one signature packet's body names; false when it is no
// signature that can be read.
bool ReadSignature(Bytes body, std::vector<std::string>& issuers)
{
    if (body.empty())
        return false;
    if (body[0] == 3 || body[0] == 2) {
        // Version 3: the key ID after the five bytes of hashed material.
        if (body.size() < 7 + kKeyIdBytes || body[1] != 5)
            return false;
        issuers.push_back(Hex(body.substr(7, kKeyIdBytes)));
        return true;
    }
    if (body[0] != 4 || body.size() < 4)
        return false;
    body.remove_prefix(4);  // version, signature type, key and hash algorithms
    // The hashed subpackets, then the others, each area after its length.
    for (int area = 0; area < 2; ++area) {
        std::optional<std::size_t> length = BigEndian(Take(body, 2));
        std::optional<Bytes> subpackets = length ? Take(body, *length) : std::nullopt;
        if (!subpackets || !ReadSubpackets(*subpackets, issuers))
            return false;
    }
    return true;
}

// The signature packets of a block's bytes; false when another packet, or
// one that cannot be read, stands among them.
bool ReadPackets(Bytes bytes, std::vector<std::string>& issuers, std::size_t& signatures)
{
    while (!bytes.empty()) {
        std::uint8_t header = bytes[0];
        bytes.remove_prefix(1);
        if ((header & 0x80) == 0)
            return false;
        unsigned tag = 0;
        std::optional<std::size_t> length;
        if ((header & 0x40) != 0) {
            tag = header & 0x3F;
            // Partial lengths (224 to 254) are for data, never signatures.
            std::optional<std::size_t> first = BigEndian(Take(bytes, 1));
            std::optional<std::size_t> second =
                first && *first >= 192 && *first < 224 ? BigEndian(Take(bytes, 1)) : std::nullopt;
            if (first && *first < 192)
                length = first;
            else if (second)
                length = ((*first - 192) << 8) + *second + 192;
            else if (first && *first == 255)
                length = BigEndian(Take(bytes, 4));
        } else {
            tag = (header >> 2) & 0x0F;
            constexpr std::size_t kOldLengthBytes[] = {1, 2, 4, 0};
            if (std::size_t lengthBytes = kOldLengthBytes[header & 0x03])
                length = BigEndian(Take(bytes, lengthBytes));
        }
        std::optional<Bytes> body = length ? Take(bytes, *length) : std::nullopt;
        if (tag != kSignatureTag || !body || !ReadSignature(*body, issuers))
            return false;
        ++signatures;
    }
    return true;
}

}  // namespace

std::vector<std::string> SigningKeyIds(std::string_view text, std::size_t mostSignatures)
{
    std::vector<std::string> issuers;
    std::size_t signatures = 0;
    bool wholeBlock = false;
    Lines lines(text);
    while (std::optional<std::string_view> line = lines.Next()) {
        if (!line->starts_with(kSignatureStart))
            continue;
        std::optional<std::basic_string<std::uint8_t>> bytes = DecodeBlock(lines);
        if (!bytes)
            break;  // cut off, as the end of a read-ahead cuts it
        if (!ReadPackets(*bytes, issuers, signatures) || signatures > mostSignatures)
            return {};
        wholeBlock = true;
    }
    if (!wholeBlock)
        return {};
    std::vector<std::string> keyIds;
    for (std::string& issuer : issuers)
        if (std::find(keyIds.begin(), keyIds.end(), issuer) == keyIds.end())
            keyIds.push_back(std::move(issuer));
    return keyIds;
}

}  // namespace pgpkw::kwpgp
