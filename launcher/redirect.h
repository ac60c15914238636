// Moving the standard handles onto the job's files for the program's run, and
// back again afterwards.
#pragma once

#include "dos/handles.h"

namespace pgpkw::launcher {

class StandardRedirections {
public:
    // A temp file of the library's ("KW" and six characters, no extension,
    // in `tempDirectory`, a folder that others may write) must be the user's
    // own regular file with one link, reached without a symbolic link, and is
    // never created here (see dos::OpenOwn...). Other files open as before.
    explicit StandardRedirections(const char* tempDirectory) : m_tempDirectory(tempDirectory) {}

    // The exit codes of one handle's two ways of failing.
    struct Failures {
        int notOpened;
        int notRedirected;
    };

    // Makes the standard handle `standard` refer to the file `path`: standard
    // input reads it, standard output and error append to it (creating it).
    // A duplicate of the old handle is kept for Restore. On failure the
    // message for `path` has been printed and the result is the exit code
    // from `failures`; otherwise it is 0. An `overlong` path, cut by the job
    // file's line limit, is never opened: it fails as a name too long.
    int Redirect(int standard, const char* path, bool overlong, Failures failures);

    // Puts back every handle that was redirected, input first, and closes the
    // duplicates. A handle that was not redirected is not touched.
    void Restore();

private:
    bool IsLibraryTempFile(const char* path) const;

    const char* m_tempDirectory;
    dos::UniqueHandle m_saved[dos::kStandardError + 1];
};

}  // namespace pgpkw::launcher
