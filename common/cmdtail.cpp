// DOS command tail splitting.
#include "cmdtail.h"

namespace pgpkw {

// Quotes group blanks and are dropped, even in mid-word: `a "b c"d` gives `a` and `b cd`. An
// unclosed quote runs to the end.
std::vector<std::string> SplitCommandTail(std::string_view tail)
{
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t'))
            ++i;
        // Without this, trailing blanks would add an empty argument.
        if (i == tail.size())
            break;
        std::string argument;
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
        // Pushed even when empty, so `""` still counts as an argument.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace pgpkw
