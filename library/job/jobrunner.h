// The job runner: the library's only way of running PGP.
#pragma once

#include "win16/windows.h"

#include <cstdint>

namespace pgpkw {

// Where a job runs and with what: the settings and places that start-up
// found, handed in by the operation.
struct JobSite {
    HWND owner;                    // owns the boxes; 0 before FORMINIT
    const char* pgpPath;           // PGP, by its full path
    const char* launcher;          // the PGPKWDOS setting
    const char* libraryDirectory;  // where the launcher runs
    const char* tempDirectory;     // where the job file goes, and the launcher's TEMP
    const char* passPhraseTo;      // the PassPhraseTo setting
};

// Runs one PGP command through the launcher and waits for it, keeping the
// host's messages flowing. Returns -3 when the job file could not be written
// or the shell refused the launcher, -1 when the launcher or PGP was not
// found or not started or the launcher failed or died without leaving a
// status (its own message is then in the capture file, when there is one),
// else PGP's status (0 is success).
std::int16_t RunJob(const JobSite& site, WORD show, const char* options, const char* input, const char* output,
                    const char* extra, const char* passphrase, const char* capture);

}  // namespace pgpkw
