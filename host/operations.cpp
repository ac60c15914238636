// Calling the library's operations, and turning their results into exit
// statuses.
#include "operations.h"

#include "pgpkw/keydialog.h"
#include "standins.h"

#include <cstdio>
#include <unistd.h>

namespace kwhost {

namespace {

constexpr WORD kNoReserved = 0;

int ExitForSuccess(std::int16_t result) {
    return result == 1 ? 0 : 1;
}

int Encrypt(const Request& request, const PgpkwExports& library) {
    const char* preferred = request.preferred ? request.preferred->c_str() : nullptr;
    return ExitForSuccess(library.encryptFile(request.input.c_str(), request.output.c_str(),
                                              request.recipients.c_str(), preferred, kNoReserved));
}

int Sign(const Request& request, const PgpkwExports& library, Passphrase& passphrase) {
    std::int16_t result = library.signFile(request.input.c_str(), request.output.c_str(),
                                           request.recipients.c_str(), passphrase.Text(), request.encrypt ? 1 : 0);
    passphrase.Wipe();
    return ExitForSuccess(result);
}

int Decrypt(const Request& request, const PgpkwExports& library, Passphrase& passphrase) {
    std::int16_t result = library.decryptFile(request.input.c_str(), request.output.c_str(), passphrase.Text());
    passphrase.Wipe();
    return ExitForSuccess(result);
}

int Verify(const Request& request, const PgpkwExports& library) {
    // Stays empty when the run failed: the library leaves it untouched then.
    char verdictLine[pgpkw::kVerdictLineSize] = {};
    std::int16_t result = library.verifySignature(request.input.c_str(), verdictLine);
    // Behind the boxes of the run, which the headless UI has written already.
    std::fflush(stderr);
    if (verdictLine[0] != '\0')
        dprintf(request.verdictFd, "%s\n", verdictLine);
    switch (result) {
    case 1:
        return 0;
    case -1:
        return 3;
    default:
        return 1;
    }
}

// The key dialog acted on as a user would: one click, then Escape. A button
// that is disabled cannot be clicked; that is kwhost's failure to report.
int Keys(const Request& request, const PgpkwExports& library) {
    bool clicked = request.keyAction == KeyAction::Interactive;
    if (request.keyAction != KeyAction::Interactive) {
        win16::QueueDialogHandler([&request, &clicked](win16::DialogDriver& dialog) {
            int button = pgpkw::kKeyAddButton;
            if (request.keyAction == KeyAction::Check) {
                button = pgpkw::kKeyCheckButton;
                dialog.Clear(pgpkw::kKeyText);
                dialog.Type(pgpkw::kKeyText, request.userId);
            }
            if (dialog.Enabled(button)) {
                dialog.Click(button);
                clicked = true;
            }
            if (dialog.Running())
                dialog.Key(VK_ESCAPE);
        });
    }
    library.keyManagement(request.input.c_str());
    if (clicked)
        return 0;
    if (request.keyAction == KeyAction::Add)
        std::fprintf(stderr, "kwhost: keys --add: no public key block in %s, so \"&Add Key to Ring\" stayed disabled\n",
                     request.input.c_str());
    else
        std::fprintf(stderr,
                     "kwhost: keys --check: \"&Check for Key\" stayed disabled; it takes a user ID of 1 to 90 "
                     "characters on one line\n");
    return 1;
}

int Destroy(const Request& request, const PgpkwExports& library) {
    return ExitForSuccess(library.destroyFile(request.input.c_str()));
}

int Run(const Request& request, const PgpkwExports& library, Passphrase& passphrase) {
    switch (request.command) {
    case Command::Encrypt:
        return Encrypt(request, library);
    case Command::Sign:
        return Sign(request, library, passphrase);
    case Command::Decrypt:
        return Decrypt(request, library, passphrase);
    case Command::Verify:
        return Verify(request, library);
    case Command::Keys:
        return Keys(request, library);
    case Command::Destroy:
        return Destroy(request, library);
    }
    return kExitUsage;
}

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "kwhost: %s\n", message.c_str());
    return status;
}

// Standard output gets only a successful result. DECRYPT_FILE answers a
// message that it could not decrypt with a copy of it, which a mail client
// would show as the decrypted text; it takes an empty result as the failure.
int DeliverResult(const Request& request, const std::string& input, const StandInFile& output, int status) {
    if (status != 0)
        return status;
    if (request.command == Command::Decrypt && output.SameBytesAs(input))
        return 1;
    if (std::string error = output.CopyToStandardOutput(); !error.empty())
        return Fail(1, error);
    return 0;
}

}  // namespace

int RunOperation(const Request& request, const PgpkwExports& library, Passphrase& passphrase) {
    Request files = request;
    StandInFile input;
    StandInFile output;
    if (request.input == kStandardStream) {
        std::string error = input.Create();
        if (error.empty())
            error = input.FillFrom(STDIN_FILENO);
        if (!error.empty())
            return Fail(kExitUsage, error);
        files.input = input.Path();
    }
    if (request.output == kStandardStream) {
        if (std::string error = output.Create(); !error.empty())
            return Fail(kExitUsage, error);
        files.output = output.Path();
    }
    int status = Run(files, library, passphrase);
    if (request.output != kStandardStream)
        return status;
    return DeliverResult(request, files.input, output, status);
}

}  // namespace kwhost
