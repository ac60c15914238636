// Text rules shared by the profile files, the registration database and the
// lstr functions.
#include "kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace win16::detail {

// ISO 8859-1 folding: A-Z, and the accented capitals 0xC0-0xDE except the
// multiplication sign 0xD7, each 0x20 below its small letter.
unsigned char FoldCase(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 0x20);
    // The multiplication sign and everything above 0xDE fall through unchanged; 0xC9, for example,
    // becomes 0xE9.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 0x20);
    return c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first: std::equal takes no end for `b` and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldCase(static_cast<unsigned char>(x)) == FoldCase(static_cast<unsigned char>(y));
           });
}

// The result points into the caller's text, so it must not outlive it; a text of blanks alone
// comes back empty.
std::string_view TrimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

int CopyCut(std::string_view text, char* buffer, long size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    // One byte is kept for the terminator: with size 4, "WINDOWS" is stored as "WIN" and 3 is
    // returned; size 1 stores only the terminator.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return std::nullopt;
    // Without a Ctrl-Z, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\x1a'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final line end adds no empty line, but blank lines inside the text are kept: "a\r\n\r\nb"
    // gives "a", "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace win16::detail
