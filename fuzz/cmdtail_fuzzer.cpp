// SplitCommandTail over any tail: every byte of the tail is a quote (dropped),
// a blank or tab outside quotes (a separator), or a byte of an argument, in
// order; no argument holds a quote, and none holds a separator it was not
// quoted for.
#include "dos/commandtail.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view tail(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> arguments = pgpkw::dos::SplitCommandTail(tail);

    // The arguments' bytes, joined, are the tail without its quotes and
    // unquoted separators; an argument ends at an unquoted separator.
    std::string kept;
    std::size_t separated = 0;
    bool quoted = false;
    bool inArgument = false;
    for (char c : tail) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument)
                ++separated;
            inArgument = false;
        } else {
            kept += c;
            inArgument = true;
        }
    }
    if (inArgument)
        ++separated;

    std::string joined;
    for (const std::string& argument : arguments) {
        if (argument.find('"') != std::string::npos)
            std::abort();
        joined += argument;
    }
    if (joined != kept || arguments.size() != separated)
        std::abort();
    return 0;
}
