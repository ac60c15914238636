// The library's state as the layers below the operations take it: each gets
// what it needs as an argument, read here from what start-up and FORMINIT
// left.
#pragma once

#include "job/advisory.h"
#include "job/argcheck.h"
#include "job/jobrunner.h"
#include "job/verdict.h"

namespace pgpkw {

// The job runner's settings and places.
JobSite CurrentJobSite();
// The GoodSig, BadSig, NoKeySig and AlteredMsg settings.
VerdictTexts CurrentVerdictTexts();
// The BeginPGPAdvise and EndPGPAdvise settings.
AdvisoryMarkers CurrentAdvisoryMarkers();

// The paths that every job holds besides its own: the PGP program, and the
// temp directory in which its capture and key files are made (checked with
// `tempRule`, Argument when a temp file's path goes onto PGP's command line).
CheckedText PgpPathText();
CheckedText TempDirectoryText(TextRule tempRule = TextRule::Path);

// The report dialog over the library's own resources.
void ShowReport(const char* message, const char* path, HWND owner);

}  // namespace pgpkw
