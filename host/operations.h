// The six commands of kwhost, each one call of the library.
#pragma once

#include "commandline.h"
#include "passphrase.h"
#include "pgpkwmodule.h"
#include "standins.h"

#include <string>

namespace kwhost {

// verify's exit statuses, one for each answer.
inline constexpr int kVerifyGood = 0;
inline constexpr int kVerifyBad = 1;
inline constexpr int kVerifyNoVerdict = 3;
inline constexpr int kVerifyNoKey = 4;
inline constexpr int kVerifyFailed = 5;
inline constexpr int kVerifyPartSigned = 6;  // good, but text outside the signature
// keys --check when no key on the ring matches the user ID.
inline constexpr int kKeysNoMatch = 4;

// The files that the library works on: "-" as IN or OUT stands in as a file
// in the temp folder, which Take fills with standard input.
class OperationFiles {
public:
    // Returns an empty text on success, else what went wrong.
    std::string Take(const Request& request);

    // The request with the stand-in files' paths in place of "-".
    const Request& Files() const { return m_files; }
    const StandInFile& Input() const { return m_input; }
    const StandInFile& Output() const { return m_output; }

private:
    Request m_files;
    StandInFile m_input;
    StandInFile m_output;
};

// Runs the request's operation on `files` with the library loaded from
// `libraryFolder`, and returns kwhost's exit status for it. The pass phrase
// is wiped as soon as the call has returned.
int RunOperation(const OperationFiles& files, const PgpkwExports& library, const std::string& libraryFolder,
                 Passphrase& passphrase);

// With OUT -, copies a successful result to standard output; returns the
// exit status for `status`, the operation's.
int DeliverResult(const Request& request, const OperationFiles& files, int status);

}  // namespace kwhost
