// Usage errors, said as what the user typed wrong. Arguments that CLI11 could
// not place are the clearest sign and come first: an option that no command
// knows, a word where a command belongs, a word too many. The rest are
// CLI11's own texts, reworded where they speak of the parser.
#include "usage.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace kwhost {

namespace {

constexpr char kCommands[] = "the commands are encrypt, sign, decrypt, verify, keys and destroy";

bool IsOption(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

// "X is required" -> "X is missing"; "X: 1 required T missing" -> "X needs a
// value"; "X: v not in {a,b}" -> "X: 'v' is not one of a b"; "A excludes B"
// -> "A and B cannot be given together".
std::string Reworded(std::string text)
{
    constexpr std::string_view kRequired = " is required";
    if (text.ends_with(kRequired))
        return text.substr(0, text.size() - kRequired.size()) + " is missing";
    if (std::size_t colon = text.find(": 1 required "); colon != std::string::npos && text.ends_with(" missing"))
        return text.substr(0, colon) + " needs a value";
    if (std::size_t notIn = text.find(" not in {"); notIn != std::string::npos && text.ends_with("}")) {
        std::size_t colon = text.find(": ");
        if (colon != std::string::npos && colon < notIn) {
            std::string choices = text.substr(notIn + 9, text.size() - notIn - 10);
            std::replace(choices.begin(), choices.end(), ',', ' ');
            return text.substr(0, colon) + ": '" + text.substr(colon + 2, notIn - colon - 2) + "' is not one of " +
                   choices;
        }
    }
    if (std::size_t excludes = text.find(" excludes "); excludes != std::string::npos)
        return text.substr(0, excludes) + " and " + text.substr(excludes + 10) + " cannot be given together";
    return text;
}

}  // namespace

std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error)
{
    std::vector<const CLI::App*> commands =
        app.get_subcommands([](const CLI::App* command) { return command->parsed(); });
    const std::string command = commands.empty() ? std::string() : commands.front()->get_name();
    std::vector<std::string> rest = app.remaining(true);
    std::string text;
    if (auto option = std::find_if(rest.begin(), rest.end(), IsOption); option != rest.end())
        text = "unknown option '" + *option + "'";
    else if (command.empty() && !rest.empty())
        text = "unknown command '" + rest.front() + "': " + kCommands;
    else if (!rest.empty())
        text = "one argument too many: '" + rest.front() + "'";
    else if (command.empty() && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr)
        text = std::string("no command given: ") + kCommands;
    else
        text = Reworded(error.what());
    const std::string help = command.empty() ? "kwhost --help" : "kwhost " + command + " --help";
    return "kwhost: " + (command.empty() ? std::string() : command + ": ") + text + " (see '" + help + "')";
}

}  // namespace kwhost
