// kwpgp's command line: the PGP 2 options that the library gives PGP, PGP 2's
// detached-signature forms for PGP/MIME, and the operands after them.
#pragma once

#include <string>
#include <vector>

namespace pgpkw::kwpgp {

enum class Operation {
    Filter,         // -f: decrypt or verify standard input
    Encrypt,        // -fea USERIDS...
    ClearSign,      // -fsta [USERIDS...]: the user IDs are accepted and not used
    SignEncrypt,    // -feas USERIDS...
    KeyCheck,       // -kc USERID
    KeyAdd,         // -ka FILE
    DetachSign,     // -sba FILE [-o SIGFILE], -sbaf: an armoured detached signature
    CheckDetached,  // SIGFILE FILE: no command option, as PGP 2 had it
    Version,        // --version
};

// What a detached signature covers: the bytes as they are given (-sba), or
// the text with its line ends made CR LF, as OpenPGP's text signatures are
// made and checked (-sbat).
enum class SignatureMode { Binary, Text };

struct CommandLine {
    Operation operation = Operation::Filter;
    std::vector<std::string> operands;  // user IDs, the key file, the signed file, or SIGFILE FILE
    SignatureMode signatureMode = SignatureMode::Binary;
    bool filter = false;     // -sbaf: standard input to standard output
    std::string outputPath;  // -o: the signature file of -sba FILE; FILE.asc when empty
};

struct ParsedCommandLine {
    bool ok = false;
    CommandLine command;
    std::string error;  // why the command line was refused, when not ok
};

// argv[0] is the program's name (the launcher gives "PGP") and is not looked
// at. Every word that begins with '-' or '+' is an option and must come
// before the operands, so an operand never starts with either; only "-o" and
// the file name after it may also stand behind the signed file, as PGP 2
// took them.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// Whether the operation may need the pass phrase of a secret key.
bool NeedsPassphrase(Operation operation);

// Whether the command reads its input from standard input.
bool ReadsStandardInput(const CommandLine& command);

}  // namespace pgpkw::kwpgp
