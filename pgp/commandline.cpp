// Parsing kwpgp's command line. It is strict: exactly one command option
// (none for checking a detached signature), "+bat" at most once, each
// command's options spelt as the library or a mail client's PGP/MIME set-up
// spells them, options before operands, and the number of operands each
// command takes.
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
    SignatureMode signatureMode = SignatureMode::Binary;
    bool filter = false;
};

constexpr std::size_t kAny = static_cast<std::size_t>(-1);

constexpr CommandSpelling kCommands[] = {
    {"-f", Operation::Filter, 0, 0, "no user IDs"},
    {"-fea", Operation::Encrypt, 1, kAny, "at least one user ID"},
    {"-fsta", Operation::ClearSign, 0, kAny, "user IDs"},
    {"-feas", Operation::SignEncrypt, 1, kAny, "at least one user ID"},
    {"-kc", Operation::KeyCheck, 1, 1, "exactly one user ID"},
    {"-ka", Operation::KeyAdd, 1, 1, "exactly one key file"},
    // PGP 2's letters for a detached signature: s sign, b break off (detach),
    // a armour, t text, f filter.
    {"-sba", Operation::DetachSign, 1, 1, "exactly one file", SignatureMode::Binary, false},
    {"-sbat", Operation::DetachSign, 1, 1, "exactly one file", SignatureMode::Text, false},
    {"-sbaf", Operation::DetachSign, 0, 0, "no file (it reads standard input)", SignatureMode::Binary, true},
    {"-sbatf", Operation::DetachSign, 0, 0, "no file (it reads standard input)", SignatureMode::Text, true},
    {"--version", Operation::Version, 0, 0, "nothing else"},
};

// PGP 2 checked a detached signature when it was given the signature file
// and the signed file, and no command option.
constexpr CommandSpelling kCheckDetached = {"", Operation::CheckDetached, 2, 2, ""};

// PGP 2's option for the name of the output file.
constexpr char kOutputOption[] = "-o";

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
    const char* outputPath = nullptr;
    for (int index = 1; index < argc; ++index) {
        const char* word = argv[index];
        if (std::strcmp(word, kOutputOption) == 0) {
            if (outputPath != nullptr)
                return Refuse("-o given twice");
            if (index + 1 == argc || argv[index + 1][0] == '\0')
                return Refuse("-o takes the name of the signature file");
            outputPath = argv[++index];
            continue;
        }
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
    if (command == nullptr && operands.size() == kCheckDetached.minimumOperands)
        command = &kCheckDetached;
    if (command == nullptr)
        return Refuse("no command option, nor a signature file and its signed file");
    if (command->operation == Operation::Version && (batchMode || outputPath != nullptr))
        return Refuse("--version takes nothing else");
    if (operands.size() < command->minimumOperands || operands.size() > command->maximumOperands)
        return Refuse(std::string(command->option) + " takes " + command->operandText);
    bool namesItsOutput = command->operation == Operation::DetachSign && !command->filter;
    if (outputPath != nullptr && !namesItsOutput)
        return Refuse("-o names the signature file of -sba FILE or -sbat FILE only");
    if (outputPath != nullptr && std::strpbrk(outputPath, "\r\n") != nullptr)
        return Refuse("a user ID or file name holds a line break");

    ParsedCommandLine parsed;
    parsed.ok = true;
    parsed.command.operation = command->operation;
    parsed.command.operands = std::move(operands);
    parsed.command.signatureMode = command->signatureMode;
    parsed.command.filter = command->filter;
    if (outputPath != nullptr)
        parsed.command.outputPath = outputPath;
    return parsed;
}

bool NeedsPassphrase(Operation operation)
{
    return operation == Operation::Filter || operation == Operation::ClearSign || operation == Operation::SignEncrypt ||
           operation == Operation::DetachSign;
}

bool ReadsStandardInput(const CommandLine& command)
{
    switch (command.operation) {
    case Operation::Filter:
    case Operation::Encrypt:
    case Operation::ClearSign:
    case Operation::SignEncrypt:
        return true;
    case Operation::DetachSign:
        return command.filter;
    case Operation::KeyCheck:
    case Operation::KeyAdd:
    case Operation::CheckDetached:
    case Operation::Version:
        break;
    }
    return false;
}

}  // namespace pgpkw::kwpgp
