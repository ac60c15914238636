// Text preparation: cleaning text for a multi-line edit control, and quoting
// a text that holds a blank so that it reaches PGP as one argument.
#include "helpers.h"

#include <algorithm>
#include <cstring>

namespace pgpkw {

namespace {

bool IsControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

// The text is walked from its end to its start, and a control character is
// deleted unless it is the LF of a CR LF pair that something kept follows.
// The bytes kept are gathered at the end of the buffer as the walk goes, so
// the whole is one pass and one move, however many bytes go.
char* StripControlChars(char* text)
{
    std::size_t length = std::strlen(text);
    std::size_t kept = length;  // text[kept, length) holds what stays
    std::size_t i = length;
    while (i > 0) {
        --i;
        auto byte = static_cast<unsigned char>(text[i]);
        if (!IsControl(byte)) {
            text[--kept] = text[i];
            continue;
        }
        bool somethingKeptBehind = kept < length;
        if (byte == '\n' && i > 0 && text[i - 1] == '\r' && somethingKeptBehind) {
            text[--kept] = '\n';
            text[--kept] = '\r';
            --i;
        }
    }
    std::memmove(text, text + kept, length - kept);
    text[length - kept] = '\0';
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
