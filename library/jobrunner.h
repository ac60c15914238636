// The job runner: the library's only way of running PGP.
#pragma once

#include "win16/windows.h"

#include <cstdint>

namespace pgpkw {

// Runs one PGP command through the launcher and waits for it, keeping the
// host's messages flowing. Returns -3 when the job file could not be written
// or the shell refused the launcher, -1 when the launcher or PGP was not
// found or not started or the launcher failed or died without leaving a
// status (its own message is then in the capture file, when there is one),
// else PGP's status (0 is success).
std::int16_t RunJob(WORD show, const char* options, const char* input, const char* output, const char* extra,
                    const char* passphrase, const char* capture);

}  // namespace pgpkw
