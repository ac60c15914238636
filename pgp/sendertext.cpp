// Escaping text that a sender chooses.
#include "sendertext.h"

#include "spoofchecker.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace pgpkw::kwpgp {

namespace {

constexpr char kEllipsis[] = "...";

// The length of the well-formed UTF-8 sequence at the start of `text`, and
// its code point; 0 when it is malformed (overlong forms and surrogates
// included).
std::size_t DecodeUtf8(std::string_view text, char32_t& codePoint)
{
    auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
    std::uint8_t lead = byte(0);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t at = 1; at < length; ++at) {
        if ((byte(at) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(at) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool PrintsSafely(char32_t codePoint)
{
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F))
        return false;  // C0 controls, DEL, C1 controls
    if (codePoint == '\\' || codePoint == '"')
        return false;
    // Formatting and direction marks, and the line and paragraph separators.
    if (codePoint == 0x061C || (codePoint >= 0x200B && codePoint <= 0x200F) ||
        (codePoint >= 0x2028 && codePoint <= 0x202E) || (codePoint >= 0x2060 && codePoint <= 0x206F) ||
        codePoint == 0xFEFF)
        return false;
    return true;
}

std::string EscapeBytes(std::string_view bytes)
{
    std::string escaped;
    for (char byte : bytes) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<std::uint8_t>(byte));
        escaped += hex;
    }
    return escaped;
}

// The escaped form of the character at the start of `text`; `consumed` is
// how many bytes of `text` it stands for.
std::string EscapeNext(std::string_view text, std::size_t& consumed)
{
    char32_t codePoint = 0;
    std::size_t length = DecodeUtf8(text, codePoint);
    if (length == 0) {
        consumed = 1;
        return EscapeBytes(text.substr(0, 1));
    }
    consumed = length;
    if (!PrintsSafely(codePoint))
        return EscapeBytes(text.substr(0, length));
    return std::string(text.substr(0, length));
}

}  // namespace

std::string EscapeSenderText(std::string_view text, std::size_t limit)
{
    std::string escaped;
    std::size_t lastFit = 0;  // the length that still leaves room for "..."
    while (!text.empty()) {
        std::size_t consumed = 0;
        escaped += EscapeNext(text, consumed);
        text.remove_prefix(consumed);
        if (escaped.size() <= limit - (sizeof kEllipsis - 1))
            lastFit = escaped.size();
        if (escaped.size() > limit)
            return escaped.substr(0, lastFit) + kEllipsis;
    }
    return escaped;
}

std::string EscapeSenderText(std::string_view text)
{
    return EscapeSenderText(text, static_cast<std::size_t>(-1) / 2);
}

namespace {

bool IsAscii(std::string_view text)
{
    for (char byte : text)
        if (static_cast<std::uint8_t>(byte) >= 0x80)
            return false;
    return true;
}

bool IsUtf8(std::string_view text)
{
    while (!text.empty()) {
        char32_t codePoint = 0;
        std::size_t length = DecodeUtf8(text, codePoint);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

// One part of a user ID: its name, comment or address. Plain ASCII cannot
// pass for anything else.
bool PartLooksAlike(const SpoofChecker& checker, std::string_view part)
{
    if (IsAscii(part))
        return false;
    if (checker.FindsFault(part))
        return true;
    // Other characters that are all taken for ASCII imitate ASCII text.
    std::optional<std::string> skeleton = checker.Skeleton(part);
    return !skeleton || IsAscii(*skeleton);
}

}  // namespace

bool LooksAlike(std::string_view userId)
{
    if (IsAscii(userId))
        return false;
    // Bytes that are no UTF-8 cannot be judged, and their escapes may be cut
    // off the line, with a look-alike in front of them.
    if (!IsUtf8(userId))
        return true;
    const SpoofChecker* checker = SpoofChecker::Get();
    if (checker == nullptr)
        return true;  // it cannot be told: say so rather than vouch for it
    constexpr std::string_view kPartEnds = "<>()";
    while (!userId.empty()) {
        std::size_t end = userId.find_first_of(kPartEnds);
        if (PartLooksAlike(*checker, userId.substr(0, end)))
            return true;
        userId.remove_prefix(end == std::string_view::npos ? userId.size() : end + 1);
    }
    return false;
}

}  // namespace pgpkw::kwpgp
