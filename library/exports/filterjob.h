// One PGP filter run from the host's message file to its output file, shared
// by ENCRYPT_FILE, SIGN_FILE and their list forms, which differ only in how
// they turn the recipients into PGP's extra arguments.
#pragma once

#include "win16/windows.h"

#include <string>

namespace pgpkw {

struct FilterJob {
    const char* options;         // PGP's options, e.g. pgp::kEncrypt
    const char* passphrase;      // "" when PGP needs none
    const char* failureMessage;  // the report's line when the run fails
};

// ENCRYPT_FILE's job, and SIGN_FILE's: signing only when `encrypt` is 0.
FilterJob EncryptJob();
FilterJob SignJob(const char* passphrase, WORD encrypt);

// `recipients`, then a blank and the default key when there is one: what
// stands behind PGP's options.
std::string WithDefaultKey(std::string recipients);

// Checks the paths of the job, runs PGP with `extra` behind its options over
// input into output, and decides. Success (true) is status 0 and an output
// file that exists; on failure the report comes first (it loads the capture
// file), then the output goes, then the capture file.
bool RunFilterJob(const FilterJob& job, const char* input, const char* output, const std::string& extra);

}  // namespace pgpkw
