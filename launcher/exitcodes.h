// The launcher's own exit codes. After a run it exits with the low byte of
// the program's status instead.
#pragma once

namespace pgpkw::launcher {

enum ExitCode : int {
    kNoArgument = 64,
    kNoTempDirectory = 65,
    kJobFileMissingOrReadOnly = 66,
    kJobFileUnreadable = 67,
    kProgramMissing = 68,
    kInputNotOpened = 69,
    kInputNotRedirected = 70,
    kOutputNotOpened = 71,
    kOutputNotRedirected = 72,
    kErrorNotOpened = 73,
    kErrorNotRedirected = 74,
};

}  // namespace pgpkw::launcher
