// A temporary file that lives for one operation: made empty and unique in the
// temp directory when the operation needs it, deleted when the operation's
// scope ends, on every path. Files of one scope go in the reverse order of
// their making.
#pragma once

#include "helpers.h"

#include <cstdio>

namespace pgpkw {

class ScopedTempFile {
public:
    // A failed creation has been shown by MakeTempFile; the name is used all
    // the same, as every user of a temporary file does.
    ScopedTempFile() { MakeTempFile(nullptr, m_path); }
    ScopedTempFile(const ScopedTempFile&) = delete;
    ScopedTempFile& operator=(const ScopedTempFile&) = delete;
    ~ScopedTempFile() { std::remove(m_path); }

    const char* Path() const { return m_path; }

private:
    char m_path[260] = {};
};

}  // namespace pgpkw
