// Writing kwpgp's messages and results.
#include "messages.h"

#include "posix/io.h"
#include "sendertext.h"

#include <ctime>
#include <unistd.h>

namespace pgpkw::kwpgp {

bool WriteAll(int descriptor, std::string_view bytes)
{
    return posix::WriteAll(descriptor, bytes.data(), bytes.size());
}

void Say(std::string_view line)
{
    std::string whole(line);
    whole += '\n';
    (void)WriteAll(STDERR_FILENO, whole);
}

void SayFailure(std::string_view what)
{
    Say(std::string("kwpgp: ") + std::string(what));
}

namespace {

constexpr char kEllipsis[] = "...";

// Whether `at` in escaped text is inside a character: a UTF-8 continuation
// byte, or behind the backslash of an escape ("\xNN"; a backslash of the
// text itself is one).
bool InsideCharacter(std::string_view escaped, std::size_t at)
{
    if ((static_cast<unsigned char>(escaped[at]) & 0xC0) == 0x80)
        return true;
    for (std::size_t back = 1; back <= 3 && back <= at; ++back)
        if (escaped[at - back] == '\\')
            return true;
    return false;
}

// A file's name, escaped, cut at its front to at most `room` bytes: the end
// of a path says most about which file it is.
std::string EscapedName(std::string_view path, std::size_t room)
{
    std::string escaped = EscapeSenderText(path);
    if (escaped.size() <= room)
        return escaped;
    std::size_t from = escaped.size() - (room - (sizeof kEllipsis - 1));
    while (from < escaped.size() && InsideCharacter(escaped, from))
        ++from;
    return kEllipsis + escaped.substr(from);
}

}  // namespace

void SayFileFailure(std::string_view what, std::string_view path, std::string_view reason)
{
    constexpr std::size_t kShortestName = sizeof kEllipsis - 1;
    const std::size_t fixed =
        std::string_view("kwpgp: ").size() + what.size() + std::string_view(" \"\": ").size() + reason.size();
    std::size_t room = fixed + kShortestName < kLineLimit ? kLineLimit - fixed : kShortestName;
    SayFailure(std::string(what) + " \"" + EscapedName(path, room) + "\": " + std::string(reason));
}

std::string VerdictLine(std::string_view start, const SignerFacts& facts, std::string_view userId)
{
    std::string line(start);
    line += facts.longKeyId;
    line += facts.certified ? " certified" : " UNCERTIFIED";
    if (LooksAlike(userId))
        line += " LOOK-ALIKE";
    if (facts.partOfInput)
        line += " PARTIAL";
    line += " \"";
    constexpr std::size_t kShortestUserId = sizeof kEllipsis - 1;
    const std::size_t used = line.size() + 1;  // and the closing quote
    std::size_t room = used + kShortestUserId <= kLineLimit ? kLineLimit - used : kShortestUserId;
    return line + EscapeSenderText(userId, room) + "\"";
}

std::string FormatTime(long seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32];
    if (::gmtime_r(&time, &parts) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0)
        return "(unknown time)";
    return text;
}

}  // namespace pgpkw::kwpgp
