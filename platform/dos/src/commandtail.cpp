// DOS command tail splitting.
#include "dos/commandtail.h"

namespace pgpkw::dos {

std::vector<std::string> SplitCommandTail(std::string_view tail)
{
    // Each argument is built in place, in storage taken once, so that no
    // partial or moved copy of one (a pass phrase, say) is freed unwiped
    // while the list or the argument grows. Every argument but the last takes
    // at least two bytes of the tail, itself and the blank or tab after it.
    std::vector<std::string> arguments;
    arguments.reserve(tail.size() / 2 + 1);
    std::size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t'))
            ++i;
        if (i == tail.size())
            break;
        std::string& argument = arguments.emplace_back();
        argument.reserve(tail.size() - i);
        bool quoted = false;
        for (; i < tail.size(); ++i) {
            char c = tail[i];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == ' ' || c == '\t'))
                break;
            else
                argument += c;
        }
    }
    return arguments;
}

}  // namespace pgpkw::dos
