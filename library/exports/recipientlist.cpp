// ENCRYPT_FILE_LIST and SIGN_FILE_LIST: ENCRYPT_FILE and SIGN_FILE for several
// recipients. A single recipient text keeps its old rule (a text with a blank
// is one user ID), so it cannot name two; these take the user IDs as a list
// in the Windows manner, each one ended by a NUL and the list by a second
// NUL. Each user ID is checked as a recipient text is, and quoted when it
// holds a blank, so that the launcher's DOS split gives it to PGP as one
// argument of its own. What does not fit on PGP's command line is refused
// before anything runs, as a cut list would encrypt to other people than the
// host named.
#include "job/argcheck.h"
#include "dos/commandtail.h"
#include "exports/filterjob.h"
#include "exports/context.h"
#include "exports/globals.h"
#include "files/fileerror.h"
#include "pgpkw/exports.h"

#include <cstring>
#include <optional>
#include <string>

namespace pgpkw {

namespace {

// "The recipients do not fit on PGP's command line (N characters with the
// default key, at most M)!"
std::string TooManyRecipients(std::size_t length, std::size_t room)
{
    return "The recipients do not fit on PGP's command line (" + std::to_string(length) +
           " characters with the default key, at most " + std::to_string(room) + ")!";
}

bool ListIsEmpty(const char* list)
{
    return list == nullptr || list[0] == '\0';
}

// The extra arguments for the user IDs of `list`: each checked, quoted when
// it holds a blank, then the default key. None, after the box, when a user
// ID may not be used or the whole does not fit behind `options`.
std::optional<std::string> ListArguments(const char* list, const char* options)
{
    std::string extra;
    for (const char* userId = list; !ListIsEmpty(userId); userId += std::strlen(userId) + 1) {
        if (!AcceptTexts({{"Recipient", userId, TextRule::Argument}}, g_state.hostWindow))
            return std::nullopt;
        if (!extra.empty())
            extra += ' ';
        extra += std::strchr(userId, ' ') != nullptr ? '"' + std::string(userId) + '"' : std::string(userId);
    }
    extra = WithDefaultKey(std::move(extra));
    // The launcher puts the options, a blank and the extra arguments into one
    // DOS command tail.
    const std::size_t room = dos::kMaxCommandTail - std::strlen(options) - 1;
    if (extra.size() > room) {
        MessageBox(g_state.hostWindow, TooManyRecipients(extra.size(), room).c_str(), kBoxCaption,
                   MB_OK | MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    return extra;
}

bool RunForList(const FilterJob& job, const char* input, const char* output, const char* list)
{
    std::optional<std::string> extra = ListArguments(list, job.options);
    if (!extra)
        return false;
    return RunFilterJob(job, input, output, *extra);
}

}  // namespace

}  // namespace pgpkw

using namespace pgpkw;

std::int16_t ENCRYPT_FILE_LIST(LPCSTR input, LPCSTR output, LPCSTR recipients, LPCSTR preferred, WORD /*reserved*/)
{
    return RunForList(EncryptJob(), input, output, ListIsEmpty(preferred) ? recipients : preferred) ? 1 : 0;
}

std::int16_t SIGN_FILE_LIST(LPCSTR input, LPCSTR output, LPCSTR recipients, LPCSTR passphrase, WORD encrypt)
{
    return RunForList(SignJob(passphrase, encrypt), input, output, recipients) ? 1 : 0;
}
