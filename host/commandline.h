// kwhost's command line: `kwhost [--ui headless|tty|gui] [--passphrase-fd N]
// COMMAND ARGS`, parsed with CLI11. IN and OUT may be "-": standard input
// and standard output.
#pragma once

#include "win16/ui.h"

#include <optional>
#include <string>
#include <vector>

namespace kwhost {

enum class Command { Encrypt, Sign, Decrypt, Verify, Keys, Destroy };
enum class KeyAction { Interactive, Add, Check };

struct Request {
    std::optional<win16::UiKind> ui;  // none: KWHOST_UI, else tty on a terminal, else headless
    std::optional<int> passphraseFd;
    Command command = Command::Encrypt;
    std::string input;                                  // IN, MSG or FILE
    std::string output;                                 // OUT
    std::vector<std::string> recipients;                // --to: each word one user ID
    std::optional<std::vector<std::string>> preferred;  // encrypt --prefer; none passes a null pointer
    bool encrypt = false;                               // sign --encrypt
    KeyAction keyAction = KeyAction::Interactive;
    std::string userId;            // keys --check
    std::optional<int> verdictFd;  // verify (standard output without it) and decrypt --verdict-fd
};

// Usage errors and a library that does not load.
inline constexpr int kExitUsage = 2;

struct ParseOutcome {
    std::optional<Request> request;  // none: nothing to run, exit with `exitCode`
    int exitCode = 0;
};

// Help goes to standard output (exit 0); a usage error is explained on
// standard error (exit 2).
ParseOutcome ParseCommandLine(int argc, char** argv);

// The UI that --ui and KWHOST_UI name: "headless", "tty" or "gui".
std::optional<win16::UiKind> UiNamed(const std::string& name);

// Whether the command needs the user's pass phrase.
bool NeedsPassphrase(Command command);

}  // namespace kwhost
