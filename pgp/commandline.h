// kwpgp's command line: the PGP 2 options that the library gives PGP, and
// the operands after them.
#pragma once

#include <string>
#include <vector>

namespace pgpkw::kwpgp {

enum class Operation {
    Filter,       // -f: decrypt or verify standard input
    Encrypt,      // -fea USERIDS...
    ClearSign,    // -fsta [USERIDS...]: the user IDs are accepted and not used
    SignEncrypt,  // -feas USERIDS...
    KeyCheck,     // -kc USERID
    KeyAdd,       // -ka FILE
};

struct CommandLine {
    Operation operation = Operation::Filter;
    std::vector<std::string> operands;  // user IDs, or the key file
};

struct ParsedCommandLine {
    bool ok = false;
    CommandLine command;
    std::string error;  // why the command line was refused, when not ok
};

// argv[0] is the program's name (the launcher gives "PGP") and is not looked
// at. Every word that begins with '-' or '+' is an option and must come
// before the operands, so an operand never starts with either.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// Whether the operation may need the pass phrase of a secret key.
bool NeedsPassphrase(Operation operation);

// Whether the operation reads its input from standard input.
bool ReadsStandardInput(Operation operation);

}  // namespace pgpkw::kwpgp
