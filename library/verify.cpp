// VERIFY_SIGNATURE: PGP over a signed message only for its verdict; the plain
// text goes to the null device.
#include "pgpkw/exports.h"
#include "globals.h"
#include "jobrunner.h"
#include "pgpcommands.h"
#include "report.h"
#include "scopedtemp.h"
#include "verdict.h"

using namespace pgpkw;

std::int16_t VERIFY_SIGNATURE(LPCSTR input, LPSTR verdictLine)
{
    ScopedTempFile capture;
    std::int16_t status =
        RunJob(pgp::kShowMinNoActive, pgp::kFilter, input, pgp::kNullDevice, "", "", capture.Path());
    // Statuses 0 and 1 both carry PGP's verdict; anything else is a failed
    // run, and the caller's buffer is left as it was.
    if (status < 0 || status > 1) {
        ShowReport("Verify Signature failed!", capture.Path(), g_state.hostWindow);
        return 0;
    }
    switch (ScanVerdict(capture.Path(), verdictLine)) {
    case kVerdictGood:
        return 1;
    case kVerdictNone:
        return -1;
    default:
        return 0;
    }
}
