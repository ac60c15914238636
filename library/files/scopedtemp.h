// A temporary file that lives for one operation: made empty and unique in the
// temp directory when the operation needs it, deleted when the operation's
// scope ends, on every path. Files of one scope go in the reverse order of
// their making.
#pragma once

#include "files/tempfile.h"

#include <sys/types.h>

namespace pgpkw {

class ScopedTempFile {
public:
    // Made in `directory`, the temp directory. A failed creation has been
    // shown, in a box owned by `owner`; the name is used all the same, as
    // every user of a temporary file does (empty when the name was refused).
    // The device and inode of the file made are remembered: OpenTempFile
    // opens that file only, and only it is deleted.
    ScopedTempFile(const char* directory, HWND owner);
    ScopedTempFile(const ScopedTempFile&) = delete;
    ScopedTempFile& operator=(const ScopedTempFile&) = delete;
    // Deletes the file if it was made here and its name still refers to it.
    ~ScopedTempFile();

    const char* Path() const { return m_path; }
    // The descriptor of the exclusive create (read and write, close-on-exec),
    // open while the object lives, whatever becomes of the name; -1 when no
    // file was made.
    int Descriptor() const { return m_descriptor; }

private:
    char m_path[dos::kPathSize] = {};
    int m_descriptor = -1;
    bool m_created = false;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

}  // namespace pgpkw
