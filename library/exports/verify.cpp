// VERIFY_SIGNATURE: PGP over a signed message only for its verdict; the plain
// text goes to the null device.
#include "exports/context.h"
#include "exports/globals.h"
#include "files/fileerror.h"
#include "files/stream.h"
#include "job/preparedjob.h"
#include "job/verdict.h"
#include "dos/devices.h"
#include "pgpcommands.h"
#include "pgpkw/exports.h"

#include <cstdio>
#include <optional>

namespace pgpkw {

namespace {

// True when the message can be read; else its file error has been shown. PGP
// would find no verdict in a message it cannot read, which must not pass for
// a message without a signature.
bool MessageReadable(const char* input)
{
    StreamFile message;
    OpenStream(message, input, "rb", 512, g_state.hostWindow);
    if (StreamFailed(message))
        return false;
    std::fgetc(message.stream);
    if (!std::ferror(message.stream))
        return true;
    WarnFileError(g_state.hostWindow, message.path);
    return false;
}

}  // namespace

}  // namespace pgpkw

using namespace pgpkw;

std::int16_t VERIFY_SIGNATURE(LPCSTR input, LPSTR verdictLine)
{
    PreparedJob job(CurrentJobSite());
    if (!job.Prepare({.input = input}) || !MessageReadable(job.Input()))
        return 0;
    JobOutcome outcome = job.Run({.options = pgp::kFilter, .input = job.Input(), .output = dos::kNullDevice});
    // Statuses 0 and 1 both carry PGP's verdict; anything else is a failed
    // run, and the caller's buffer is left as it was.
    std::optional<std::int16_t> status = outcome.PgpStatus();
    if (!status || *status < 0 || *status > 1) {
        job.Report("Verify Signature failed!");
        return 0;
    }
    // The host's buffer, when it gave one, holds kVerdictLineSize bytes.
    const VerdictTexts texts = CurrentVerdictTexts();
    Verdict verdict = verdictLine != nullptr ? ScanVerdict(job.Capture(), texts, g_state.hostWindow,
                                                           VerdictLine(verdictLine, kVerdictLineSize))
                                             : ScanVerdict(job.Capture(), texts, g_state.hostWindow);
    // The host's integers: 1 good, 0 bad or no key, -1 no signature.
    switch (verdict) {
    case Verdict::Good:
        return 1;
    case Verdict::Bad:
    case Verdict::NoKey:
        break;
    case Verdict::None:
        return -1;
    }
    return 0;
}
