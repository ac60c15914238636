// Command tail splitting by the DOS rules, and no copy of an argument left
// behind in freed memory.
#include "dos/commandtail.h"
#include "support/freed_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <string.h>
#include <utility>
#include <vector>

namespace {

TEST(CommandTail, SplitsByDosRules)
{
    using Args = std::vector<std::string>;
    const std::pair<const char*, Args> cases[] = {
        {"+bat -fea \"first id\" second", {"+bat", "-fea", "first id", "second"}},
        {"  a\tb  ", {"a", "b"}},
        {"", {}},
        {"KW000615 \"pass phrase\"", {"KW000615", "pass phrase"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"\"pa\"ss\"", {"pass"}},
        {"x \"a\" b\"", {"x", "a", "b"}},
        {"C:\\dir\\ end\\", {"C:\\dir\\", "end\\"}},
    };
    for (const auto& [tail, expected] : cases)
        EXPECT_EQ(pgpkw::dos::SplitCommandTail(tail), expected) << "tail [" << tail << "]";
}

TEST(CommandTail, LeavesNoCopyOfAnArgumentInFreedMemory)
{
    // The launcher splits the pass phrase out of its channel this way and
    // wipes what comes out; a copy freed on the way would escape the wipe.
    const std::string marker = "Zq7-secret-";
    const std::string cases[] = {
        "\"" + marker + std::string(100, 'p') + "\"",       // grows far beyond the small-string buffer
        "\"" + marker + "\" and then some more arguments",  // short, and moved as the list grows
    };
    for (const std::string& tail : cases) {
        dostest::FreedMemoryWatch watch(marker);
        {
            std::vector<std::string> arguments = pgpkw::dos::SplitCommandTail(tail);
            ASSERT_FALSE(arguments.empty());
            EXPECT_EQ(arguments.front().rfind(marker, 0), 0u);
            for (std::string& argument : arguments)
                ::explicit_bzero(argument.data(), argument.size());
        }
        EXPECT_FALSE(watch.SawText()) << "tail [" << tail << "]";
    }
}

}  // namespace
