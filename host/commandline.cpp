// The options, commands and help texts of kwhost.
#include "commandline.h"

#include "pgpkw/exports.h"
#include "standins.h"
#include "usage.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

namespace kwhost {

namespace {

constexpr char kDescription[] =
    "kwhost: the mail client's stand-in for PGPKW. It loads libpgpkw.so from its own folder,\n"
    "creates its host window, calls FORMINIT (interface version 0x0100), runs one operation\n"
    "and frees the library. PGP's settings come from PGPKW.INI beside the library.";

// Shown by kwhost --help below the option list, while each command sets a footer of its own. What
// it says about defaults, the pass phrase and exit statuses is plain text that nothing checks, so
// it must be edited along with the code that decides those things.
constexpr char kFooter[] =
    "User interface: tty (an interactive terminal UI) when standard input and standard error\n"
    "are terminals, else headless (every box and dialog written to standard error, answered\n"
    "at once); gui shows windows on the desktop. --ui chooses one, KWHOST_UI the default.\n"
    "\n"
    "Pass phrase (sign, decrypt): read as one line from the descriptor that --passphrase-fd\n"
    "names, or else asked for on the terminal without echo (with --ui gui: in a window). It is\n"
    "never taken from the command line, and kwhost wipes it from memory as soon as the\n"
    "operation returns.\n"
    "\n"
    "Filter: IN - reads the message from standard input (behind the pass phrase's line when\n"
    "--passphrase-fd is 0), OUT - writes the result to standard output, only when the operation\n"
    "succeeded.\n"
    "\n"
    "Exit status: see each command's help; 2 for a usage error or a library that does not load,\n"
    "and for a standard input that cannot be taken.\n"
    "Run 'kwhost COMMAND --help' for a command's arguments.";

// CLI11's own range check would name the range up to the largest double.
std::string CheckDescriptor(std::string& value)
{
    // from_chars takes neither a leading blank nor a plus sign and stops at the first character
    // that is no digit. "3" passes with stop at the end; "3x" stops early, "-1" parses but is
    // negative, and a number too large for int sets error. All of these get the one message.
    int number = -1;
    const char* end = value.data() + value.size();
    auto [stop, error] = std::from_chars(value.data(), end, number);
    if (error != std::errc() || stop != end || number < 0)
        return "'" + value + "' is not the number of a descriptor (0 or more)";
    return {};
}

// USERID is typed into the key dialog key by key, where a tab, a backspace
// or a line feed is a key press of its own (a tab and a blank click the
// button that has the focus): it has to be text alone.
std::string CheckTypedText(std::string& value)
{
    // The bytes are read as unsigned, so those of a UTF-8 letter (128 and up) pass. As a signed
    // char they would be negative, hence below 32, and would be refused.
    for (unsigned char c : value) {
        if (c < 32 || c == 127)
            return "USERID may hold no control character; it is typed into the box as text";
    }
    // For a CLI11 validator an empty text means that the value is accepted; any other text becomes
    // the usage error.
    return {};
}

constexpr char kUserIdsHelp[] =
    "User IDs: each word after --to (or --prefer) is one user ID, up to the next option, and\n"
    "the option may be repeated: --to bob@example.org carol@example.org, or --to bob --to carol.\n"
    "Quote a user ID that holds a blank (--to 'Bob Smith'). Several user IDs go to the library\n"
    "as a list (ENCRYPT_FILE_LIST, SIGN_FILE_LIST), each one PGP argument of its own.";

// One or more user IDs: several words after the option, or the option again.
CLI::Option* AddUserIds(CLI::App* command, const char* name, std::vector<std::string>& userIds, const char* description)
{
    // The option takes one word or more each time it is used, and TakeAll joins the words of
    // repeated uses in order: --to bob --to carol dave leaves bob, carol, dave in userIds. The
    // vector is bound by reference and has to outlive the parse.
    return command->add_option(name, userIds, description)
        ->type_name("ID...")
        ->expected(1, CLI::detail::expected_max_vector_size)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Declares the command line and receives its values. CLI11 keeps references to the members that
// are bound in the constructor, so a Parser has to stay where it was built until the parse is
// over. Most values land straight in `request`; those that need a conversion, or where "not given"
// matters, wait in the other members until Collect moves them over.
struct Parser {
    CLI::App app{kDescription, "kwhost"};
    // The commands bind the same fields, for example IN of encrypt, sign and decrypt to `input`.
    // They cannot clash, as one run accepts one command.
    Request request;
    std::string ui;
    // -1 stands for "not given". CheckDescriptor refuses negative numbers, so no value from the
    // command line can be mistaken for it.
    int passphraseFd = -1;
    std::vector<std::string> preferred;
    std::string userId;
    // Shared by decrypt and verify, each with its own option object. Collect asks the option of
    // the command that was used whether it was given.
    int verdictFd = -1;
    bool addKey = false;

    // These pointers belong to `app`, which frees the commands and options; they are kept so that
    // Collect can ask what was parsed.
    CLI::App* encrypt = nullptr;
    CLI::App* sign = nullptr;
    CLI::App* decrypt = nullptr;
    CLI::App* verify = nullptr;
    CLI::App* keys = nullptr;
    CLI::App* destroy = nullptr;
    CLI::Option* preferOption = nullptr;
    CLI::Option* addOption = nullptr;
    CLI::Option* checkOption = nullptr;
    CLI::Option* decryptVerdictOption = nullptr;
    CLI::Option* verifyVerdictOption = nullptr;

    Parser()
    {
        app.footer(kFooter);
        app.set_version_flag("--version", "kwhost " PGPKW_VERSION, "print kwhost's version and exit");
        // Exactly one command: none or two is a usage error. Collect relies on this when it takes
        // its last branch without a test.
        app.require_subcommand(1, 1);
        app.fallthrough();  // the global options may also follow the command
        // These names have to match the ones that UiNamed knows. A name added only here would pass
        // the check and then leave request.ui empty, as if --ui had not been given.
        app.add_option("--ui", ui, "the user interface: headless, tty or gui")
            ->check(CLI::IsMember({"headless", "tty", "gui"}));
        app.add_option("--passphrase-fd", passphraseFd,
                       "read the pass phrase for sign and decrypt as one line from descriptor N")
            ->type_name("N")
            ->check(CLI::Validator(CheckDescriptor, ""));

        encrypt = app.add_subcommand("encrypt", "encrypt IN to OUT for the user IDs of --to (ENCRYPT_FILE)");
        encrypt->add_option("IN", request.input, "the message to encrypt; - for standard input")->required();
        encrypt->add_option("OUT", request.output, "the encrypted message, deleted on failure; - for standard output")
            ->required();
        AddUserIds(encrypt, "--to", request.recipients, "the recipients' user IDs")->required();
        // Bound to `preferred` and not to the request, because the request tells "no --prefer"
        // (none) from a list that was given.
        preferOption = AddUserIds(encrypt, "--prefer", preferred,
                                  "preferred recipients' user IDs: used instead of --to when not empty");
        // The std::string is needed for the joining: two character arrays cannot be added with +.
        encrypt->footer(kUserIdsHelp + std::string("\nExit status: 0 when ENCRYPT_FILE gives 1, else 1."));

        sign = app.add_subcommand("sign", "sign IN into OUT, or sign and encrypt it (SIGN_FILE)");
        sign->add_option("IN", request.input, "the message to sign; - for standard input")->required();
        sign->add_option("OUT", request.output, "the signed message, deleted on failure; - for standard output")
            ->required();
        // Not required here, unlike for encrypt, since a message can be signed without being
        // encrypted to anyone.
        AddUserIds(sign, "--to", request.recipients, "the recipients' user IDs");
        sign->add_flag("--encrypt", request.encrypt, "sign and encrypt (encrypt flag 1)");
        sign->footer(kUserIdsHelp + std::string("\nAsks for the pass phrase (see kwhost --help).\n"
                                                "Exit status: 0 when SIGN_FILE gives 1, else 1."));

        decrypt = app.add_subcommand("decrypt", "decrypt the first PGP block of IN into OUT (DECRYPT_FILE)");
        decrypt->add_option("IN", request.input, "the received message; - for standard input")->required();
        decrypt->add_option("OUT", request.output, "the message with its PGP block replaced; - for standard output")
            ->required();
        decryptVerdictOption = decrypt
                                   ->add_option("--verdict-fd", verdictFd,
                                                "move the signature advisory's three lines out of OUT to descriptor N")
                                   ->type_name("N")
                                   ->check(CLI::Validator(CheckDescriptor, ""));
        decrypt->footer("Asks for the pass phrase (see kwhost --help).\n"
                        "With --verdict-fd, the library's signature advisory behind the decrypted text goes to\n"
                        "descriptor N, each line ended by a line feed, instead of into OUT; a look-alike that\n"
                        "the sender wrote stays in the text. Without an advisory nothing is written there.\n"
                        "Exit status: 0 when DECRYPT_FILE gives 1, else 1. DECRYPT_FILE also gives 1\n"
                        "after a failed decryption that it has reported, with OUT a copy of IN; with\n"
                        "OUT - such a copy is not written, and the exit status is 1.");

        verify = app.add_subcommand("verify", "check the signature of IN (VERIFY_SIGNATURE)");
        verify->add_option("IN", request.input, "the signed message; - for standard input")->required();
        verifyVerdictOption =
            verify->add_option("--verdict-fd", verdictFd, "write the verdict line to descriptor N (1)")
                ->type_name("N")
                ->check(CLI::Validator(CheckDescriptor, ""));
        verify->footer("Prints PGP's verdict line on standard output, or on the descriptor of --verdict-fd.\n"
                       "When text stands around the signed block (beyond blank lines), the line says so:\n"
                       "\"good, but N bytes of the message are outside the signature: <PGP's line>\".\n"
                       "Exit status: 0 good signature, 1 bad signature, 3 no verdict in PGP's messages,\n"
                       "4 missing public key, 5 the check failed (its report says why), 6 good, but part\n"
                       "of the message is outside the signature.");

        keys =
            app.add_subcommand("keys", "the key management dialog over the public key block in MSG (KEY_MANAGEMENT)");
        keys->add_option("MSG", request.input, "the message that holds a public key block; - for standard input")
            ->required();
        addOption = keys->add_flag("--add", addKey, "click \"&Add Key to Ring\" once, then close the dialog");
        checkOption =
            keys->add_option("--check", userId, "type USERID into the box, click \"&Check for Key\" once, then close")
                ->type_name("USERID")
                ->check(CLI::Validator(CheckTypedText, ""));
        // Giving both is a usage error, so a request holds at most one of the two actions and the
        // order in which Collect looks at them does not matter.
        addOption->excludes(checkOption);
        keys->footer("Without --add or --check the dialog is interactive.\n"
                     "Exit status: 0; 1 when the button to click was disabled (no key block in MSG,\n"
                     "or a USERID that is not 1 to 90 characters on one line), or when PGP did not\n"
                     "run after the click (the library's box says why); 4 for --check when no key\n"
                     "on the key ring matches USERID.");

        destroy = app.add_subcommand("destroy", "overwrite FILE once and delete it (DESTROY_FILE)");
        destroy->add_option("FILE", request.input, "the file to destroy")->required();
        destroy->footer("Exit status: 0 when DESTROY_FILE gives 1, else 1.");
    }

    // The launcher runs PGP in the library's folder, and a mail client hands
    // the library full paths: a relative one is made full here.
    static void MakeAbsolute(std::string& path)
    {
        // An empty path belongs to a command without OUT, such as verify or destroy, and has to
        // stay empty. "-" has to stay as it is, because later checks compare it with
        // kStandardStream. A file named - is given as ./- and becomes, in /home/u, "/home/u/-",
        // which no longer equals "-".
        if (path.empty() || path == kStandardStream)
            return;
        // With the error code the call reports a failure to find the current folder without
        // throwing; the path then stays as it was typed. The file need not exist: in /home/u,
        // "mail/../in.asc" becomes "/home/u/in.asc".
        std::error_code error;
        std::filesystem::path full = std::filesystem::absolute(path, error);
        if (!error)
            path = full.lexically_normal().string();
    }

    // Turns the parsed values into the final request. Call it once the parse has succeeded and
    // before CheckStreams, which measures the full paths made here.
    void Collect()
    {
        MakeAbsolute(request.input);
        MakeAbsolute(request.output);
        // Without --ui the field stays none, which leaves the choice to KWHOST_UI or the terminal
        // test.
        if (!ui.empty())
            request.ui = UiNamed(ui);
        if (passphraseFd >= 0)
            request.passphraseFd = passphraseFd;
        if (encrypt->parsed()) {
            request.command = Command::Encrypt;
            // The option's count decides, not the list's content: none and a given list are
            // different requests.
            if (preferOption->count() > 0)
                request.preferred = preferred;
        } else if (sign->parsed()) {
            request.command = Command::Sign;
        } else if (decrypt->parsed()) {
            request.command = Command::Decrypt;
            if (decryptVerdictOption->count() > 0)
                request.verdictFd = verdictFd;
        } else if (verify->parsed()) {
            request.command = Command::Verify;
            if (verifyVerdictOption->count() > 0)
                request.verdictFd = verdictFd;
        } else if (keys->parsed()) {
            request.command = Command::Keys;
            if (addKey)
                request.keyAction = KeyAction::Add;
            // Tests the use of the option and not its text, so the text alone never decides which
            // action is run.
            if (checkOption->count() > 0) {
                request.keyAction = KeyAction::Check;
                request.userId = userId;
            }
        } else {
            request.command = Command::Destroy;
        }
    }
};

// The command's name as the user typed it, for the messages of CheckStreams. The names repeat
// those given to add_subcommand and have to change with them.
const char* CommandName(Command command)
{
    switch (command) {
    case Command::Encrypt:
        return "encrypt";
    case Command::Sign:
        return "sign";
    case Command::Decrypt:
        return "decrypt";
    case Command::Verify:
        return "verify";
    case Command::Keys:
        return "keys";
    case Command::Destroy:
        return "destroy";
    }
    // Reached by no named command, as each has its case above; it gives the function a value on
    // every path.
    return "";
}

// In a list of several user IDs an empty one would end the list.
std::string CheckUserIds(const char* option, const std::vector<std::string>& userIds)
{
    // A single empty user ID passes, since there is no list that it could cut short: {""} is
    // accepted here, while {"bob", "", "carol"} is refused before carol could be lost.
    if (userIds.size() > 1 && std::find(userIds.begin(), userIds.end(), "") != userIds.end())
        return std::string(option) + ": an empty user ID among several; give each recipient as one word";
    return {};
}

// A path longer than the library takes would reach it cut, or fail as a
// "failed" operation without its reason.
std::string CheckPathLength(const char* name, const std::string& path)
{
    // The limit itself is still allowed. The size is in bytes, so a letter of two bytes in UTF-8
    // counts as two. An unused OUT (empty) and "-" pass as well.
    if (path.size() <= pgpkw::kLongestPath)
        return {};
    return std::string(name) + " is " + std::to_string(path.size()) + " characters long as a full path; the library " +
           "takes paths of at most " + std::to_string(pgpkw::kLongestPath) + " characters";
}

// What the descriptors and the standard streams of a request can be.
std::string CheckStreams(const Request& request)
{
    // The name that the command's own help gives to its input, so that an error speaks of the
    // argument the user knows.
    const char* inputName = request.command == Command::Keys      ? "MSG"
                            : request.command == Command::Destroy ? "FILE"
                                                                  : "IN";
    // The first problem found is the one returned, and an empty text means that all checks passed.
    // The pairs hold pointers, so the paths are not copied.
    for (auto [name, path] : {std::pair{inputName, &request.input}, std::pair{"OUT", &request.output}})
        if (std::string error = CheckPathLength(name, *path); !error.empty())
            return error;
    if (std::string error = CheckUserIds("--to", request.recipients); !error.empty())
        return error;
    if (request.preferred)
        if (std::string error = CheckUserIds("--prefer", *request.preferred); !error.empty())
            return error;
    // A relative name has been made full by now, so only a bare - can equal kStandardStream here.
    if (request.command == Command::Destroy && request.input == kStandardStream)
        return "destroy: FILE cannot be standard input (-); a file named - is ./-";
    // F_GETFD changes nothing and fails for a descriptor that is not open, so a wrong number is
    // reported before the operation runs and not after it.
    if (request.verdictFd && fcntl(*request.verdictFd, F_GETFD) < 0)
        return std::string(CommandName(request.command)) + ": --verdict-fd: descriptor " +
               std::to_string(*request.verdictFd) + " is not open";
    // The advisory is taken out of OUT after the run, which a device or a
    // FIFO cannot give back.
    struct stat out {};
    // An OUT that does not exist yet makes stat fail and passes. stat follows symbolic links, so a
    // link to a regular file passes too, and one to a device is refused.
    if (request.command == Command::Decrypt && request.verdictFd && request.output != kStandardStream &&
        stat(request.output.c_str(), &out) == 0 && !S_ISREG(out.st_mode))
        return "decrypt --verdict-fd: OUT must be a regular file or -, as the advisory is taken out of it";
    // The caller wrote the pass phrase's line ahead of the message, and only
    // a command that needs the pass phrase takes it out.
    if (request.passphraseFd == STDIN_FILENO && request.input == kStandardStream && !NeedsPassphrase(request.command))
        return std::string("--passphrase-fd 0 with IN -: ") + CommandName(request.command) +
               " takes no pass phrase, and its line would be read as the message's first";
    // Checked before kwhost puts /dev/null on the closed standard streams.
    if (NeedsPassphrase(request.command) && request.passphraseFd && fcntl(*request.passphraseFd, F_GETFD) < 0)
        return "--passphrase-fd: descriptor " + std::to_string(*request.passphraseFd) + " is not open";
    // Only a request that uses - needs the stream; with file names on both sides a closed standard
    // input or output is no error here.
    if (request.input == kStandardStream && fcntl(STDIN_FILENO, F_GETFD) < 0)
        return "standard input is closed, so - cannot be read";
    if (request.output == kStandardStream && fcntl(STDOUT_FILENO, F_GETFD) < 0)
        return "standard output is closed, so - cannot be written";
    return {};
}

}  // namespace

// Runs in three steps: CLI11 checks the syntax and each value, Collect builds the request, and
// CheckStreams tests what depends on several options or on the system. An outcome without a
// request tells the caller to exit with its code, the message having been printed already.
ParseOutcome ParseCommandLine(int argc, char** argv)
{
    Parser parser;
    try {
        parser.app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and the version end the parse with status 0.
        if (error.get_exit_code() == 0)
            return {std::nullopt, parser.app.exit(error)};
        // The message is built from the app as well as the error, so this has to happen while the
        // parser still exists.
        std::fprintf(stderr, "%s\n", UsageMessage(parser.app, error).c_str());
        return {std::nullopt, kExitUsage};
    }
    parser.Collect();
    if (std::string error = CheckStreams(parser.request); !error.empty()) {
        std::fprintf(stderr, "kwhost: %s\n", error.c_str());
        return {std::nullopt, kExitUsage};
    }
    // The request is moved out last: the app still refers to its fields, and nothing may parse or
    // read through it after this.
    return {std::move(parser.request), 0};
}

// CheckStreams uses this to decide whether --passphrase-fd matters: for the other commands a
// closed descriptor there is not reported. Sign counts with or without --encrypt.
bool NeedsPassphrase(Command command)
{
    return command == Command::Sign || command == Command::Decrypt;
}

// The comparison is exact, so "TTY" gives none. Collect cannot meet that case, as --ui has been
// checked against the same three names.
std::optional<win16::UiKind> UiNamed(const std::string& name)
{
    if (name == "headless")
        return win16::UiKind::Headless;
    if (name == "tty")
        return win16::UiKind::Tty;
    if (name == "gui")
        return win16::UiKind::Gui;
    return std::nullopt;
}

}  // namespace kwhost
