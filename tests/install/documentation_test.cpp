// The README's kwhost section, the man page's source and kwhost's own help
// name the same commands, each with the same options, and the same global
// options: none of the three may drift from the others.
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace {

using pgpkw::test::ProcessRequest;
using pgpkw::test::ReadFile;
using pgpkw::test::RunProcess;

using Options = std::set<std::string>;
// The global options under "", each command's under its name.
using Surface = std::map<std::string, Options>;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The words of a text, split at blanks and at the marks that the formats
// put around them: backticks, brackets, bars, scdoc's stars and underscores.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (std::string(" \t`[]|*,").find(c) != std::string::npos) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

void AddOptions(Options& options, const std::vector<std::string>& words)
{
    for (const std::string& word : words)
        if (word.rfind("--", 0) == 0)
            options.insert(word);
}

// The lines behind the heading's line, up to the next line that begins with
// `nextHeading` (to the end when that is empty).
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& heading,
                                 const std::string& nextHeading)
{
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : lines) {
        if (inside && !nextHeading.empty() && line.rfind(nextHeading, 0) == 0)
            break;
        if (line == heading)
            inside = true;
        else if (inside)
            section.push_back(line);
    }
    return section;
}

// The README: the synopsis lines of the first code block, and the command
// table's first column.
Surface FromReadme(const std::string& text)
{
    Surface surface;
    std::vector<std::string> section = Section(Lines(text), "## kwhost", "## ");
    bool inBlock = false;
    bool synopsisDone = false;
    for (const std::string& line : section) {
        if (line == "```") {
            synopsisDone = synopsisDone || inBlock;
            inBlock = !inBlock;
            continue;
        }
        if (inBlock && !synopsisDone && line.rfind("kwhost ", 0) == 0)
            AddOptions(surface[""], Words(line));
        if (line.rfind("| `", 0) == 0) {
            std::string cell = line.substr(2, line.find(" |", 2) - 2);
            std::vector<std::string> words = Words(cell);
            AddOptions(surface[words.front()], words);
        }
    }
    return surface;
}

// The man page: the synopsis and OPTIONS give the global options, COMMANDS
// one unindented line per command.
Surface FromManPage(const std::string& text)
{
    Surface surface;
    std::vector<std::string> lines = Lines(text);
    for (const std::string& line : Section(lines, "# SYNOPSIS", "# "))
        if (line.rfind("*kwhost*", 0) == 0)
            AddOptions(surface[""], Words(line));
    for (const std::string& line : Section(lines, "# OPTIONS", "# "))
        if (line.rfind("*-", 0) == 0)
            AddOptions(surface[""], Words(line));
    for (const std::string& line : Section(lines, "# COMMANDS", "# "))
        if (line.rfind("*", 0) == 0) {
            std::vector<std::string> words = Words(line);
            AddOptions(surface[words.front()], words);
        }
    return surface;
}

std::string Help(const std::vector<std::string>& arguments)
{
    ProcessRequest request;
    request.argv = {PGPKW_BIN_DIR "/kwhost"};
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.environment = {"PATH=/usr/bin:/bin"};
    return RunProcess(request).out;
}

// The options of a help text: the first word of each line under "Options:".
Options HelpOptions(const std::string& help)
{
    Options options;
    std::vector<std::string> lines = Lines(help);
    for (const std::string& line : Section(lines, "Options:", "")) {
        if (line.empty())
            break;
        // "  -h,--help   Print ...": the names stand before the first blank.
        if (line.rfind("  -", 0) == 0)
            AddOptions(options, Words(line.substr(2, line.find(' ', 2) - 2)));
    }
    return options;
}

// kwhost's help: its own options and commands, then each command's options.
Surface FromHelp()
{
    Surface surface;
    std::string help = Help({"--help"});
    surface[""] = HelpOptions(help);
    for (const std::string& line : Section(Lines(help), "Subcommands:", "")) {
        if (line.empty())
            break;
        std::string command = Words(line).front();
        surface[command] = HelpOptions(Help({command, "--help"}));
    }
    return surface;
}

TEST(Documentation, ReadmeManPageAndHelpNameTheSameCommandsAndOptions)
{
    Surface help = FromHelp();
    // The texts name --help once, kwhost's help names it for each command.
    for (auto& [command, options] : help)
        if (!command.empty())
            options.erase("--help");
    ASSERT_EQ(help.size(), 7u) << ::testing::PrintToString(help);

    Surface readme = FromReadme(ReadFile(PGPKW_SOURCE_DIR "/README.md"));
    Surface manPage = FromManPage(ReadFile(PGPKW_SOURCE_DIR "/man/kwhost.1.scd"));
    EXPECT_EQ(readme, help) << "README.md's kwhost section";
    EXPECT_EQ(manPage, help) << "man/kwhost.1.scd";
}

}  // namespace
