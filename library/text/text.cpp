// Text preparation: cleaning text for a multi-line edit control, and quoting
// a text that holds a blank so that it reaches PGP as one argument.
#include "text/text.h"

#include <algorithm>
#include <cstring>

namespace pgpkw {

namespace {

// The code point of the UTF-8 character at the start of `text`, and its
// length in bytes; length 0 when the bytes there are no UTF-8: a lone
// continuation byte, a lead byte whose sequence is cut short or broken, an
// overlong form, a surrogate, or a code point beyond U+10FFFF.
struct Character {
    char32_t code = 0;
    std::size_t length = 0;
};

Character DecodeUtf8(const unsigned char* text, std::size_t available)
{
    unsigned char lead = text[0];
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length;
    char32_t code;
    // The range of the second byte, narrower than 0x80..0xBF for the leads
    // whose sequences could be overlong, surrogates or too large.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    if (available < length || text[1] < low || text[1] > high)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return {};
        code = code << 6 | (text[i] & 0x3F);
    }
    return {code, length};
}

// Control characters on this platform, where text is UTF-8: the C0 controls
// and DEL, the C1 controls, the line and paragraph separators, which break
// a line as a line feed does, and the bidirectional controls, which reorder
// the text around them on the screen.
bool IsControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

// A control character is deleted unless it is the LF of a CR LF pair that
// something kept follows; bytes that are no UTF-8 are deleted as the control
// characters they are here, one byte at a time. The walk goes forward and
// holds back the CR LF pairs until a kept character shows that they stay, so
// the whole is one pass, however many bytes go.
char* StripControlChars(char* text)
{
    auto* bytes = reinterpret_cast<unsigned char*>(text);
    std::size_t length = std::strlen(text);
    std::size_t kept = 0;
    std::size_t pairsHeld = 0;
    for (std::size_t at = 0; at < length;) {
        if (bytes[at] == '\r' && at + 1 < length && bytes[at + 1] == '\n') {
            ++pairsHeld;
            at += 2;
            continue;
        }
        Character character = DecodeUtf8(bytes + at, length - at);
        if (character.length == 0) {
            ++at;
            continue;
        }
        if (!IsControl(character.code)) {
            for (; pairsHeld > 0; --pairsHeld) {
                text[kept++] = '\r';
                text[kept++] = '\n';
            }
            std::memmove(text + kept, text + at, character.length);
            kept += character.length;
        }
        at += character.length;
    }
    text[kept] = '\0';
    return text;
}

char* PrepareEditText(char* text, std::size_t length)
{
    // NUL bytes go first, as the control characters they are: left in, the
    // first would end the text, and whatever stood behind it (PGP's
    // messages echo a sender's bytes) would never be shown.
    length = static_cast<std::size_t>(std::remove(text, text + length, '\0') - text);
    std::size_t loneLineFeeds = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            ++loneLineFeeds;
    // From the end, so that every byte moves once.
    std::size_t to = length + loneLineFeeds;
    text[to] = '\0';
    for (std::size_t from = length; from > 0;) {
        --from;
        text[--to] = text[from];
        if (text[from] == '\n' && (from == 0 || text[from - 1] != '\r'))
            text[--to] = '\r';
    }
    return StripControlChars(text);
}

char* QuoteIfSpaced(char* buffer)
{
    if (buffer == nullptr || std::strchr(buffer, ' ') == nullptr)
        return buffer;
    std::size_t length = std::strlen(buffer);
    std::memmove(buffer + 1, buffer, length);
    buffer[0] = '"';
    buffer[length + 1] = '"';
    buffer[length + 2] = '\0';
    return buffer;
}

}  // namespace pgpkw
