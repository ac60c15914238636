// VERIFY_SIGNATURE: PGP over a signed message only for its verdict; the plain
// text goes to the null device.
#include "job/argcheck.h"
#include "pgpkw/exports.h"
#include "exports/context.h"
#include "exports/globals.h"
#include "files/fileerror.h"
#include "files/stream.h"
#include "job/hostpath.h"
#include "job/jobrunner.h"
#include "pgpcommands.h"
#include "job/report.h"
#include "files/scopedtemp.h"
#include "job/verdict.h"

#include <cstdio>
#include <string>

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
    if (!AcceptTexts({{"Input file name", input, TextRule::Path}, PgpPathText(), TempDirectoryText()},
                     g_state.hostWindow))
        return 0;
    std::string wholeInput;
    if (!WholeHostPath(input, wholeInput, g_state.hostWindow) || !MessageReadable(wholeInput.c_str()))
        return 0;
    ScopedTempFile capture(g_state.tempDirectory, g_state.hostWindow);
    std::int16_t status = RunJob(CurrentJobSite(), pgp::kShowMinNoActive, pgp::kFilter, wholeInput.c_str(),
                                 pgp::kNullDevice, "", "", capture.Path());
    // Statuses 0 and 1 both carry PGP's verdict; anything else is a failed
    // run, and the caller's buffer is left as it was.
    if (status < 0 || status > 1) {
        ShowReport("Verify Signature failed!", capture.Path(), g_state.hostWindow);
        return 0;
    }
    // The host's buffer, when it gave one, holds kVerdictLineSize bytes.
    int verdict = verdictLine != nullptr ? ScanVerdict(capture.Path(), CurrentVerdictTexts(), g_state.hostWindow,
                                                       VerdictLine(verdictLine, kVerdictLineSize))
                                         : ScanVerdict(capture.Path(), CurrentVerdictTexts(), g_state.hostWindow);
    switch (verdict) {
    case kVerdictGood:
        return 1;
    case kVerdictNone:
        return -1;
    default:
        return 0;
    }
}
