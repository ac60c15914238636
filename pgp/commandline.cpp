// Parsing kwpgp's command line. It is strict: exactly one command option,
// "+bat" at most once, each command's options spelt as the library spells
// them, options before operands, and the number of operands each command
// takes.
#include "commandline.h"

#include "sendertext.h"

#include <cstring>
#include <strings.h>

namespace pgpkw::kwpgp {

namespace {

struct CommandSpelling {
    const char* option;
    Operation operation;
    std::size_t minimumOperands;
    std::size_t maximumOperands;
    const char* operandText;  // for the message when the count is wrong
};

constexpr std::size_t kAny = static_cast<std::size_t>(-1);

constexpr CommandSpelling kCommands[] = {
    {"-f", Operation::Filter, 0, 0, "no user IDs"},
    {"-fea", Operation::Encrypt, 1, kAny, "at least one user ID"},
    {"-fsta", Operation::ClearSign, 0, kAny, "user IDs"},
    {"-feas", Operation::SignEncrypt, 1, kAny, "at least one user ID"},
    {"-kc", Operation::KeyCheck, 1, 1, "exactly one user ID"},
    {"-ka", Operation::KeyAdd, 1, 1, "exactly one key file"},
};

bool IsOption(const char* word)
{
    return word[0] == '-' || word[0] == '+';
}

// PGP 2's long option, in its short and full spelling, without regard to
// case as PGP 2 took them.
bool IsBatchMode(const char* word)
{
    return ::strcasecmp(word, "+bat") == 0 || ::strcasecmp(word, "+batchmode") == 0;
}

const CommandSpelling* FindCommand(const char* word)
{
    for (const CommandSpelling& command : kCommands)
        if (std::strcmp(word, command.option) == 0)
            return &command;
    return nullptr;
}

ParsedCommandLine Refuse(std::string error)
{
    ParsedCommandLine parsed;
    parsed.error = std::move(error);
    return parsed;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv)
{
    const CommandSpelling* command = nullptr;
    bool batchMode = false;
    std::vector<std::string> operands;
    for (int index = 1; index < argc; ++index) {
        const char* word = argv[index];
        if (!IsOption(word)) {
            // GnuPG takes the user IDs one a line.
            if (std::strpbrk(word, "\r\n") != nullptr)
                return Refuse("a user ID or file name holds a line break");
            operands.emplace_back(word);
            continue;
        }
        if (!operands.empty())
            return Refuse("options must come before the user IDs and files");
        if (IsBatchMode(word)) {
            if (batchMode)
                return Refuse("+bat given twice");
            batchMode = true;
            continue;
        }
        const CommandSpelling* found = FindCommand(word);
        if (found == nullptr)
            return Refuse("unknown option \"" + EscapeSenderText(word, 30) + "\"");
        if (command != nullptr)
            return Refuse("more than one command option");
        command = found;
    }
    if (command == nullptr)
        return Refuse("no command option (-f, -fea, -fsta, -feas, -kc or -ka)");
    if (operands.size() < command->minimumOperands || operands.size() > command->maximumOperands)
        return Refuse(std::string(command->option) + " takes " + command->operandText);

    ParsedCommandLine parsed;
    parsed.ok = true;
    parsed.command.operation = command->operation;
    parsed.command.operands = std::move(operands);
    return parsed;
}

bool NeedsPassphrase(Operation operation)
{
    return operation == Operation::Filter || operation == Operation::ClearSign || operation == Operation::SignEncrypt;
}

bool ReadsStandardInput(Operation operation)
{
    return operation != Operation::KeyCheck && operation != Operation::KeyAdd;
}

}  // namespace pgpkw::kwpgp
