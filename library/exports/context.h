// The library's state as the layers below the operations take it: each gets
// what it needs as an argument, read here from what start-up and FORMINIT
// left.
#pragma once

#include "job/advisory.h"
#include "job/jobrunner.h"
#include "job/verdict.h"

namespace pgpkw {

// The job runner's settings and places.
JobSite CurrentJobSite();
// The GoodSig, BadSig, NoKeySig and AlteredMsg settings.
VerdictTexts CurrentVerdictTexts();
// The BeginPGPAdvise and EndPGPAdvise settings.
AdvisoryMarkers CurrentAdvisoryMarkers();

}  // namespace pgpkw
