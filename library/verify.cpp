// VERIFY_SIGNATURE: PGP over a signed message only for its verdict; the plain
// text goes to the null device.
#include "argcheck.h"
#include "dos/devices.h"
#include "pgpkw/exports.h"
#include "globals.h"
#include "helpers.h"
#include "hostpath.h"
#include "jobrunner.h"
#include "pgpcommands.h"
#include "report.h"
#include "scopedtemp.h"
#include "verdict.h"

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
    OpenStream(message, input, "rb", 512);
    if (StreamFailed(message))
        return false;
    std::fgetc(message.stream);
    if (!std::ferror(message.stream))
        return true;
    WarnFileError(message.path);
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
    if (!WholeHostPath(input, wholeInput) || !MessageReadable(wholeInput.c_str()))
        return 0;
    ScopedTempFile capture;
    std::int16_t status =
        RunJob(SW_SHOWMINNOACTIVE, pgp::kFilter, wholeInput.c_str(), dos::kNullDevice, "", "", capture.Path());
    // Statuses 0 and 1 both carry PGP's verdict; anything else is a failed
    // run, and the caller's buffer is left as it was.
    if (status < 0 || status > 1) {
        ShowReport("Verify Signature failed!", capture.Path(), g_state.hostWindow);
        return 0;
    }
    // The host's buffer, when it gave one, holds kVerdictLineSize bytes.
    int verdict = verdictLine != nullptr ? ScanVerdict(capture.Path(), VerdictLine(verdictLine, kVerdictLineSize))
                                         : ScanVerdict(capture.Path());
    switch (verdict) {
    case kVerdictGood:
        return 1;
    case kVerdictNone:
        return -1;
    default:
        return 0;
    }
}
