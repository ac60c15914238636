// Telling an encrypted message from a signed one by its first packet.
#include "messagekind.h"

#include "armour.h"

#include <optional>

namespace pgpkw::kwpgp {

namespace {

constexpr std::string_view kArmourStart = "-----BEGIN PGP ";
constexpr std::string_view kClearSigned = "-----BEGIN PGP SIGNED MESSAGE-----";
constexpr std::string_view kMessage = "-----BEGIN PGP MESSAGE-----";

// The kind that a packet header byte opens.
MessageKind KindOfPacket(unsigned char header)
{
    if ((header & 0x80) == 0)
        return MessageKind::Unknown;
    unsigned tag = (header & 0x40) != 0 ? header & 0x3F : (header >> 2) & 0x0F;
    switch (tag) {
    case 1:   // session key encrypted to a public key
    case 3:   // session key encrypted with a pass phrase
    case 9:   // encrypted data
    case 18:  // encrypted data with an integrity check
    case 20:  // AEAD encrypted data
        return MessageKind::Encrypted;
    case 2:   // signature
    case 4:   // one-pass signature
    case 8:   // compressed data
    case 11:  // literal data
        return MessageKind::Signed;
    default:
        return MessageKind::Unknown;
    }
}

// The kind of the armoured message whose header lines `body` begins with:
// its first byte, the first two base64 digits after the header lines, which
// end at a line that is empty or blank.
MessageKind KindOfArmouredBody(std::string_view body, bool whole)
{
    std::size_t at = 0;
    for (;;) {
        std::size_t end = body.find('\n', at);
        if (end == std::string_view::npos)
            return whole ? MessageKind::Unknown : MessageKind::NeedsMore;
        std::string_view line = body.substr(at, end - at);
        at = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            break;
    }
    std::optional<unsigned> digits[2];
    for (std::optional<unsigned>& digit : digits) {
        at = body.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos)
            return whole ? MessageKind::Unknown : MessageKind::NeedsMore;
        digit = Base64Digit(body[at++]);
        if (!digit)
            return MessageKind::Unknown;
    }
    return KindOfPacket(static_cast<unsigned char>((*digits[0] << 2) | (*digits[1] >> 4)));
}

}  // namespace

MessageKind KindOfMessage(std::string_view head, bool whole)
{
    if (head.empty())
        return whole ? MessageKind::Unknown : MessageKind::NeedsMore;
    if ((static_cast<unsigned char>(head.front()) & 0x80) != 0)
        return KindOfPacket(static_cast<unsigned char>(head.front()));
    for (std::size_t at = 0; at < head.size();) {
        std::size_t end = head.find('\n', at);
        if (end == std::string_view::npos && !whole)
            return MessageKind::NeedsMore;
        std::string_view line = head.substr(at, end == std::string_view::npos ? end : end - at);
        if (line.starts_with(kArmourStart)) {
            if (line.starts_with(kClearSigned))
                return MessageKind::Signed;
            if (!line.starts_with(kMessage) || end == std::string_view::npos)
                return MessageKind::Unknown;
            return KindOfArmouredBody(head.substr(end + 1), whole);
        }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return whole ? MessageKind::Unknown : MessageKind::NeedsMore;
}

}  // namespace pgpkw::kwpgp
