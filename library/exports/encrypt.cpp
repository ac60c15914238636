// ENCRYPT_FILE and SIGN_FILE: one PGP filter run from the host's message file
// to its output file; PGP's messages are shown when the run fails.
#include "exports/context.h"
#include "exports/filterjob.h"
#include "exports/globals.h"
#include "files/fileerror.h"
#include "job/argcheck.h"
#include "job/preparedjob.h"
#include "pgpcommands.h"
#include "pgpkw/exports.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpkw {

namespace {

// The recipients are cut, as they have always been, to this many characters.
constexpr std::size_t kRecipientsLength = 127;

// What stands behind PGP's options: the recipients (cut, then quoted when
// they hold a blank), then the default key.
std::string ExtraArguments(const char* recipients)
{
    std::string text(std::string_view(recipients != nullptr ? recipients : "").substr(0, kRecipientsLength));
    if (text.find(' ') != std::string::npos)
        text = '"' + text + '"';
    return WithDefaultKey(std::move(text));
}

bool FileExists(const char* path)
{
    return ::access(path, F_OK) == 0;
}

// The launcher appends PGP's output, so an output that exists is emptied
// first: an old draft in it would go out in plain text ahead of the
// ciphertext. A missing one is left to the launcher to create. False, after
// the file error, when it cannot be emptied.
bool EmptyOutput(const char* output)
{
    // A FIFO that nobody reads is refused at once (ENXIO), not waited for.
    int descriptor = ::open(output, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (descriptor >= 0) {
        ::close(descriptor);
        return true;
    }
    if (errno == ENOENT)
        return true;
    WarnFileError(g_state.hostWindow, output);
    return false;
}

// What a failed run leaves at the output. Only a regular file is deleted: a
// device (/dev/null), a FIFO or a symbolic link (/dev/stdout) there is the
// host's own and stays, and a regular file behind such a link is emptied.
void DiscardOutput(const char* output)
{
    struct stat named {};
    if (::lstat(output, &named) != 0)
        return;
    if (S_ISREG(named.st_mode)) {
        std::remove(output);
        return;
    }
    struct stat target {};
    if (S_ISLNK(named.st_mode) && ::stat(output, &target) == 0 && S_ISREG(target.st_mode)) {
        int descriptor = ::open(output, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
        if (descriptor >= 0)
            ::close(descriptor);
    }
}

// The one recipient text: checked as one PGP argument before anything runs.
bool RunForRecipients(const FilterJob& job, const char* input, const char* output, const char* recipients)
{
    if (!AcceptTexts({{"Recipient", recipients, TextRule::Argument}}, g_state.hostWindow))
        return false;
    return RunFilterJob(job, input, output, ExtraArguments(recipients));
}

}  // namespace

FilterJob EncryptJob()
{
    return {pgp::kEncrypt, "", "Encryption failed!  (Empty file will be sent.)"};
}

FilterJob SignJob(const char* passphrase, WORD encrypt)
{
    return {encrypt != 0 ? pgp::kSignEncrypt : pgp::kSign, passphrase, "Sign File failed!"};
}

std::string WithDefaultKey(std::string recipients)
{
    if (g_state.defaultKey[0] != '\0')
        recipients = recipients + ' ' + g_state.defaultKey;
    return recipients;
}

bool RunFilterJob(const FilterJob& job, const char* input, const char* output, const std::string& extra)
{
    PreparedJob run(CurrentJobSite());
    if (!run.Prepare({.input = input, .output = output}) || !EmptyOutput(run.Output()))
        return false;
    JobOutcome outcome = run.Run({.options = job.options,
                                  .input = run.Input(),
                                  .output = run.Output(),
                                  .extra = extra.c_str(),
                                  .passphrase = job.passphrase});
    if (outcome.Succeeded() && FileExists(run.Output()))
        return true;
    run.Report(job.failureMessage);
    DiscardOutput(run.Output());
    return false;
}

}  // namespace pgpkw

using namespace pgpkw;

std::int16_t ENCRYPT_FILE(LPCSTR input, LPCSTR output, LPCSTR recipients, LPCSTR preferred, WORD /*reserved*/)
{
    const char* source = preferred != nullptr && preferred[0] != '\0' ? preferred : recipients;
    return RunForRecipients(EncryptJob(), input, output, source) ? 1 : 0;
}

std::int16_t SIGN_FILE(LPCSTR input, LPCSTR output, LPCSTR recipients, LPCSTR passphrase, WORD encrypt)
{
    return RunForRecipients(SignJob(passphrase, encrypt), input, output, recipients) ? 1 : 0;
}
