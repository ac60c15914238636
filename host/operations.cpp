// Calling the library's operations, and turning their results into exit
// statuses.
#include "operations.h"

#include "advisory.h"
#include "signedpart.h"
#include "pgpkw/keydialog.h"
#include "pgpkw/reportdialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>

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

// A report that the operation showed, seen as it comes up and left to the
// UI: whether one with `message` came up, and its text.
struct ReportSeen {
    const char* message;
    bool seen = false;
    std::string text;
};

void WatchForReport(const std::shared_ptr<ReportSeen>& report)
{
    win16::QueueDialogHandler([report](win16::DialogDriver& dialog) {
        if (dialog.Item(pgpkw::kReportMessage) != 0 && dialog.Text(pgpkw::kReportMessage) == report->message) {
            report->seen = true;
            report->text = dialog.Text(pgpkw::kReportText);
        } else {
            WatchForReport(report);
        }
    });
}

// DECRYPT_FILE gives 1 also when it could not decrypt: its output is then a
// copy of the message (lines that look like the advisory escaped, so not
// always the same bytes), and the sign is its report.
int Decrypt(const Request& request, const PgpkwExports& library, const std::string& libraryFolder,
            Passphrase& passphrase)
{
    auto failed = std::make_shared<ReportSeen>(ReportSeen{pgpkw::kDecryptionFailed});
    WatchForReport(failed);
    std::int16_t result = library.decryptFile(request.input.c_str(), request.output.c_str(), passphrase.Text());
    passphrase.Wipe();
    int status = failed->seen ? 1 : ExitForSuccess(result);
    if (status != 0 || !request.verdictFd)
        return status;
    // Behind the boxes of the run, which the headless UI has written already.
    std::fflush(stderr);
    if (std::string error = MoveAdvisory(request.output, *request.verdictFd, ReadLibrarySettings(libraryFolder));
        !error.empty())
        return Fail(1, "decrypt --verdict-fd: " + error);
    return 0;
}

// The lines of a report's text, CR LF ended.
std::vector<std::string_view> ReportLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

struct Verdict {
    int status;
    std::string line;
};

// PGP ends a run that found a bad signature or no key with a status that
// VERIFY_SIGNATURE takes for a failed run: it shows PGP's messages in its
// report and leaves the verdict line empty. The verdict is then the report's
// line that begins with the BadSig or the NoKeySig text, the bad one
// winning, as the library's own scan judges. A good line there is no
// verdict: the run failed.
Verdict VerdictInReport(std::string_view report, const LibrarySettings& settings)
{
    std::optional<std::string_view> noKey;
    for (std::string_view line : ReportLines(report)) {
        if (BeginsWith(line, settings.badSig))
            return {kVerifyBad, std::string(line.substr(0, pgpkw::kVerdictLineSize - 1))};
        if (!noKey && BeginsWith(line, settings.noKeySig))
            noKey = line;
    }
    if (noKey)
        return {kVerifyNoKey, std::string(noKey->substr(0, pgpkw::kVerdictLineSize - 1))};
    return {kVerifyFailed, {}};
}

// VERIFY_SIGNATURE gives 0 for a bad signature, a missing key and a failed
// run alike; the verdict line tells them apart, as it begins with the
// setting that decided it (the library leaves it empty when the run failed).
Verdict TakeVerdict(std::int16_t result, std::string line, const ReportSeen& failed, const LibrarySettings& settings)
{
    if (result == 1)
        return {kVerifyGood, line};
    if (result == -1)
        return {kVerifyNoVerdict, line};
    if (line.empty())
        return failed.seen ? VerdictInReport(failed.text, settings) : Verdict{kVerifyFailed, {}};
    if (!BeginsWith(line, settings.badSig) && BeginsWith(line, settings.noKeySig))
        return {kVerifyNoKey, line};
    return {kVerifyBad, line};
}

int Verify(const Request& request, const PgpkwExports& library, const std::string& libraryFolder)
{
    auto failed = std::make_shared<ReportSeen>(ReportSeen{pgpkw::kVerifySignatureFailed});
    WatchForReport(failed);
    // Stays empty when the run failed: the library leaves it untouched then.
    char verdictLine[pgpkw::kVerdictLineSize] = {};
    std::int16_t result = library.verifySignature(request.input.c_str(), verdictLine);
    // Behind the boxes of the run, which the headless UI has written already.
    std::fflush(stderr);
    auto [status, line] = TakeVerdict(result, verdictLine, *failed, ReadLibrarySettings(libraryFolder));
    // A good verdict never stands beside unsigned text as if it covered it.
    if (status == kVerifyGood) {
        UnsignedPart outside = FindUnsignedPart(request.input);
        if (!outside.error.empty())
            return Fail(kVerifyFailed, "verify: " + outside.error);
        if (outside.bytes > 0) {
            status = kVerifyPartSigned;
            line = "good, but " + std::to_string(outside.bytes) +
                   " bytes of the message are outside the signature: " + line;
        }
    }
    // A verdict that does not reach its reader is no result.
    const int verdictFd = request.verdictFd.value_or(STDOUT_FILENO);
    if (!line.empty() && dprintf(verdictFd, "%s\n", line.c_str()) < 0)
        return Fail(kVerifyFailed, "verify: cannot write the verdict line to descriptor " + std::to_string(verdictFd) +
                                       ": " + std::strerror(errno));
    if (status == kVerifyNoVerdict)
        return Fail(status, "verify: PGP's messages hold no signature verdict; is IN a signed message?");
    if (status == kVerifyFailed)
        return Fail(status, "verify: the signature could not be checked (the report above says why)");
    return status;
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

// What the two PGP programs answer a key check that no key matches, at the
// start of a line of the report: kwpgp's, and GnuPG's through pgpgpg. The
// library shows the answer and keeps PGP's status to itself.
constexpr std::string_view kNoKeyMatches[] = {"No key on the key ring matches",
                                              "gpg: error reading key: No public key"};

bool SaysNoKeyMatches(std::string_view report)
{
    for (std::string_view line : ReportLines(report))
        for (std::string_view answer : kNoKeyMatches)
            if (line.starts_with(answer))
                return true;
    return false;
}

// The key dialog acted on as a user would: one click, then Escape. A button
// that is disabled cannot be clicked, and a click after which PGP's answer
// does not come up was refused (the library's box says why): both are
// kwhost's failure to report. The check's answer is read from its report,
// which stays the UI's to show.
int Keys(const Request& request, const PgpkwExports& library)
{
    bool clicked = request.keyAction == KeyAction::Interactive;
    bool answered = clicked;
    auto answer = std::make_shared<std::string>();
    if (request.keyAction != KeyAction::Interactive) {
        win16::QueueDialogHandler([&request, &clicked, &answered, answer](win16::DialogDriver& dialog) {
            int button = pgpkw::kKeyAddButton;
            if (request.keyAction == KeyAction::Check) {
                button = pgpkw::kKeyCheckButton;
                dialog.Clear(pgpkw::kKeyText);
                dialog.Type(pgpkw::kKeyText, request.userId);
            }
            if (dialog.Enabled(button)) {
                std::size_t shownBefore = win16::ShownDialogs().size();
                win16::QueueDialogHandler([answer](win16::DialogDriver& report) {
                    if (report.Item(pgpkw::kReportText) != 0)
                        *answer = report.Text(pgpkw::kReportText);
                });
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
    if (clicked && !answered)
        return Fail(1, std::string("keys ") + action + ": PGP did not run (the box above says why)");
    if (clicked && request.keyAction == KeyAction::Check && SaysNoKeyMatches(*answer))
        return Fail(kKeysNoMatch, "keys --check: no key on the key ring matches \"" + request.userId + "\"");
    if (clicked)
        return 0;
    if (request.keyAction == KeyAction::Add)
        return Fail(1, "keys --add: no public key block in " + request.input +
                           ", so \"&Add Key to Ring\" stayed disabled");
    return Fail(1, "keys --check: \"&Check for Key\" stayed disabled; it takes a user ID of 1 to 90 characters on "
                   "one line");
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
        return Verify(request, library, libraryFolder);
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
