/*
 * Walks text one UTF-8 character at a time and puts visible ASCII escapes in place of what a
 * screen must not get raw. ShownText loops over NextShownCharacter, which decodes the front of the
 * text, picks the escape or the bytes themselves, and reports how many input bytes to drop.
 */
#include "ui/plugin/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace win16::detail {

namespace {

std::string Escaped(const char* form, unsigned value)
{
    // Holds the longest result: a two-character prefix, eight hex digits and the terminating null
    // make 11.
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, form, value);
    return buffer;
}

// The code point of a valid UTF-8 sequence at the start of `text`, and its
// length; length 0 when the bytes are no valid sequence (overlong forms,
// surrogates and values past U+10FFFF included).
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return {0, 0};
    }
    if (text.size() < length)
        return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return {0, 0};
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // C0 AF would give 0x2F, below the two-byte minimum 0x80, so it is refused.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {0, 0};
    return {value, length};
}

bool TurnsDirection(char32_t value)
{
    return (value >= 0x202A && value <= 0x202E) || (value >= 0x2066 && value <= 0x2069);
}

}  // namespace

ShownCharacter NextShownCharacter(std::string_view text)
{
    auto [value, length] = DecodeUtf8(text);
    // Takes a single byte, so decoding resumes at the very next one: E2 41 shows as "\xE2" and
    // then "A".
    if (length == 0)
        return {1, Escaped("\\x%02X", static_cast<unsigned char>(text[0]))};
    // U+0085 arrives as C2 85: both bytes are taken and one "\x85" is shown.
    if (value < 0x20 || value == 0x7F || (value >= 0x80 && value <= 0x9F))
        return {length, Escaped("\\x%02X", static_cast<unsigned>(value))};
    if (TurnsDirection(value))
        return {length, Escaped("\\u%04X", static_cast<unsigned>(value))};
    return {length, std::string(text.substr(0, length))};
}

std::string ShownText(std::string_view text, LineBreaks breaks)
{
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        // Tested before decoding, which would escape the line feed.
        if (breaks == LineBreaks::Kept && (text[0] == '\n' || text.starts_with("\r\n"))) {
            shown += '\n';
            text.remove_prefix(text[0] == '\n' ? 1 : 2);
            continue;
        }
        ShownCharacter character = NextShownCharacter(text);
        shown += character.shown;
        text.remove_prefix(character.length);
    }
    return shown;
}

}  // namespace win16::detail
