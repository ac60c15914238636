// Calling the library's operations, and turning their results into exit
// statuses.
#include "operations.h"

#include "advisory.h"
#include "pgpkw/keydialog.h"
#include "pgpkw/reportdialog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

namespace kwhost {

namespace {

constexpr WORD kNoReserved = 0;

int Fail(int status, const std::string& message)
{
    std::fprintf(stderr, "kwhost: %s\n", message.c_str());
    return status;
}

int ExitForSuccess(std::int16_t result)
{
    return result == 1 ? 0 : 1;
}

// One user ID as the library's recipient text (none is the empty text).
std::string AsText(const std::vector<std::string>& userIds)
{
    return userIds.empty() ? std::string() : userIds.front();
}

// The list form: each user ID ended by a NUL, the list by a second NUL (the
// string's own terminator).
std::string AsList(const std::vector<std::string>& userIds)
{
    std::string list;
    for (const std::string& userId : userIds)
        list += userId + '\0';
    return list;
}

// Several user IDs in --to or --prefer take the list form for both.
int Encrypt(const Request& request, const PgpkwExports& library)
{
    const bool several = request.recipients.size() > 1 || (request.preferred && request.preferred->size() > 1);
    auto form = several ? AsList : AsText;
    const std::string recipients = form(request.recipients);
    const std::optional<std::string> preferred =
        request.preferred ? std::optional<std::string>(form(*request.preferred)) : std::nullopt;
    auto encrypt = several ? library.encryptFileList : library.encryptFile;
    return ExitForSuccess(encrypt(request.input.c_str(), request.output.c_str(), recipients.c_str(),
                                  preferred ? preferred->c_str() : nullptr, kNoReserved));
}

int Sign(const Request& request, const PgpkwExports& library, Passphrase& passphrase)
{
    const bool several = request.recipients.size() > 1;
    const std::string recipients = several ? AsList(request.recipients) : AsText(request.recipients);
    auto sign = several ? library.signFileList : library.signFile;
    std::int16_t result = sign(request.input.c_str(), request.output.c_str(), recipients.c_str(), passphrase.Text(),
                               request.encrypt ? 1 : 0);
    passphrase.Wipe();
    return ExitForSuccess(result);
}

// DECRYPT_FILE gives 1 also when it could not decrypt: its output is then a
// copy of the message (lines that look like the advisory escaped, so not
// always the same bytes), and the sign is its report. The watch sees the
// reports as they come up and leaves them to the UI.
void WatchForFailedDecryption(const std::shared_ptr<bool>& failed)
{
    win16::QueueDialogHandler([failed](win16::DialogDriver& dialog) {
        if (dialog.Item(pgpkw::kReportMessage) != 0 && dialog.Text(pgpkw::kReportMessage) == pgpkw::kDecryptionFailed)
            *failed = true;
        else
            WatchForFailedDecryption(failed);
    });
}

int Decrypt(const Request& request, const PgpkwExports& library, const std::string& libraryFolder,
            Passphrase& passphrase)
{
    auto failed = std::make_shared<bool>(false);
    WatchForFailedDecryption(failed);
    std::int16_t result = library.decryptFile(request.input.c_str(), request.output.c_str(), passphrase.Text());
    passphrase.Wipe();
    int status = *failed ? 1 : ExitForSuccess(result);
    if (status != 0 || !request.verdictFd)
        return status;
    // Behind the boxes of the run, which the headless UI has written already.
    std::fflush(stderr);
    if (std::string error = MoveAdvisory(request.output, *request.verdictFd, ReadAdvisoryMarkers(libraryFolder));
        !error.empty())
        return Fail(1, "decrypt --verdict-fd: " + error);
    return 0;
}

int Verify(const Request& request, const PgpkwExports& library)
{
    // Stays empty when the run failed: the library leaves it untouched then.
    char verdictLine[pgpkw::kVerdictLineSize] = {};
    std::int16_t result = library.verifySignature(request.input.c_str(), verdictLine);
    // Behind the boxes of the run, which the headless UI has written already.
    std::fflush(stderr);
    // A verdict that does not reach its reader is no result.
    const int verdictFd = request.verdictFd.value_or(STDOUT_FILENO);
    if (verdictLine[0] != '\0' && dprintf(verdictFd, "%s\n", verdictLine) < 0) {
        std::fprintf(stderr, "kwhost: cannot write the verdict line to descriptor %d: %s\n", verdictFd,
                     std::strerror(errno));
        return 1;
    }
    switch (result) {
    case 1:
        return 0;
    case -1:
        return 3;
    default:
        return 1;
    }
}

// True when a report dialog came up after the first `shownBefore` dialogs:
// the key commands show PGP's answer in one, and show a box in its place
// when they refuse to run.
bool ReportShownSince(std::size_t shownBefore)
{
    const std::vector<win16::DialogRecord>& shown = win16::ShownDialogs();
    for (std::size_t i = shownBefore; i < shown.size(); ++i) {
        if (shown[i].templateId == pgpkw::kReportDialog)
            return true;
    }
    return false;
}

// The key dialog acted on as a user would: one click, then Escape. A button
// that is disabled cannot be clicked, and a click after which PGP's answer
// does not come up was refused (the library's box says why): both are
// kwhost's failure to report.
int Keys(const Request& request, const PgpkwExports& library)
{
    bool clicked = request.keyAction == KeyAction::Interactive;
    bool answered = clicked;
    if (request.keyAction != KeyAction::Interactive) {
        win16::QueueDialogHandler([&request, &clicked, &answered](win16::DialogDriver& dialog) {
            int button = pgpkw::kKeyAddButton;
            if (request.keyAction == KeyAction::Check) {
                button = pgpkw::kKeyCheckButton;
                dialog.Clear(pgpkw::kKeyText);
                dialog.Type(pgpkw::kKeyText, request.userId);
            }
            if (dialog.Enabled(button)) {
                std::size_t shownBefore = win16::ShownDialogs().size();
                dialog.Click(button);
                clicked = true;
                answered = ReportShownSince(shownBefore);
            }
            if (dialog.Running())
                dialog.Key(VK_ESCAPE);
        });
    }
    library.keyManagement(request.input.c_str());
    const char* action = request.keyAction == KeyAction::Add ? "--add" : "--check";
    if (clicked && !answered) {
        std::fprintf(stderr, "kwhost: keys %s: PGP did not run (the box above says why)\n", action);
        return 1;
    }
    if (clicked)
        return 0;
    if (request.keyAction == KeyAction::Add)
        std::fprintf(stderr, "kwhost: keys --add: no public key block in %s, so \"&Add Key to Ring\" stayed disabled\n",
                     request.input.c_str());
    else
        std::fprintf(stderr, "kwhost: keys --check: \"&Check for Key\" stayed disabled; it takes a user ID of 1 to 90 "
                             "characters on one line\n");
    return 1;
}

int Destroy(const Request& request, const PgpkwExports& library)
{
    return ExitForSuccess(library.destroyFile(request.input.c_str()));
}

int Run(const Request& request, const PgpkwExports& library, const std::string& libraryFolder, Passphrase& passphrase)
{
    switch (request.command) {
    case Command::Encrypt:
        return Encrypt(request, library);
    case Command::Sign:
        return Sign(request, library, passphrase);
    case Command::Decrypt:
        return Decrypt(request, library, libraryFolder, passphrase);
    case Command::Verify:
        return Verify(request, library);
    case Command::Keys:
        return Keys(request, library);
    case Command::Destroy:
        return Destroy(request, library);
    }
    return kExitUsage;
}

}  // namespace

std::string OperationFiles::Take(const Request& request)
{
    m_files = request;
    if (request.input == kStandardStream) {
        std::string error = m_input.Create();
        if (error.empty())
            error = m_input.FillFrom(STDIN_FILENO);
        if (!error.empty())
            return error;
        m_files.input = m_input.Path();
    }
    if (request.output == kStandardStream) {
        if (std::string error = m_output.Create(); !error.empty())
            return error;
        m_files.output = m_output.Path();
    }
    return {};
}

int RunOperation(const OperationFiles& files, const PgpkwExports& library, const std::string& libraryFolder,
                 Passphrase& passphrase)
{
    return Run(files.Files(), library, libraryFolder, passphrase);
}

// Standard output gets only a successful result. DECRYPT_FILE answers a
// message that it could not decrypt with a copy of it, which a mail client
// would show as the decrypted text; it takes an empty result as the failure.
int DeliverResult(const Request& request, const OperationFiles& files, int status)
{
    if (request.output != kStandardStream || status != 0)
        return status;
    if (request.command == Command::Decrypt && files.Output().SameBytesAs(files.Files().input))
        return 1;
    if (std::string error = files.Output().CopyToStandardOutput(); !error.empty())
        return Fail(1, error);
    return 0;
}

}  // namespace kwhost
