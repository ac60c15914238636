// The library's state handed to the layers below the operations.
#include "exports/context.h"

#include "exports/globals.h"

namespace pgpkw {

// Checked at compile time, so enlarging either setting beyond that room stops the build.
static_assert(sizeof Settings::beginPgpAdvise <= kAdvisoryMarkerRoom &&
                  sizeof Settings::endPgpAdvise <= kAdvisoryMarkerRoom,
              "a line is compared with the whole of an advisory marker");

JobSite CurrentJobSite()
{
    // Values are matched by position, so their order must follow JobSite's own.
    return {g_state.hostWindow,           g_state.instance,         g_state.pgpPath,
            g_state.settings.pgpKwDos,    g_state.libraryDirectory, g_state.tempDirectory,
            g_state.settings.passPhraseTo};
}

VerdictTexts CurrentVerdictTexts()
{
    const Settings& settings = g_state.settings;
    return {settings.goodSig, settings.badSig, settings.noKeySig, settings.alteredMsg};
}

AdvisoryMarkers CurrentAdvisoryMarkers()
{
    // WriteAdvisory prints these same two settings; CopyText and TakePgpOutput use them to
    // dash-escape lines that imitate an advisory.
    return {g_state.settings.beginPgpAdvise, g_state.settings.endPgpAdvise};
}

}  // namespace pgpkw
