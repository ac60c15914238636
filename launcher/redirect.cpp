// Redirecting and restoring the standard handles.
#include "redirect.h"

#include "messages.h"

#include <cerrno>
#include <unistd.h>

namespace pgpkw::launcher {

int StandardRedirections::Redirect(int standard, const char* path, bool overlong, Failures failures)
{
    bool input = standard == dos::kStandardInput;
    dos::Result<int> opened =
        overlong ? dos::Result<int>(dos::Error{ENAMETOOLONG}) : input ? dos::OpenForReading(path) : dos::OpenForAppending(path);
    if (!opened.Ok()) {
        PrintFailure(path, opened.ErrorNumber());
        return failures.notOpened;
    }
    dos::UniqueHandle file(opened.Value());
    dos::Result<int> saved = dos::Duplicate(standard);
    if (!saved.Ok()) {
        PrintFailure(path, saved.ErrorNumber());
        return failures.notOpened;
    }
    m_saved[standard] = dos::UniqueHandle(saved.Value());

    dos::Result<void> forced = dos::ForceDuplicate(file.Get(), standard);
    (void)file.Close();
    if (!forced.Ok()) {
        PrintFailure(path, forced.ErrorNumber());
        return failures.notRedirected;
    }
    // The program's output lands after whatever the file held before.
    if (!input)
        (void)dos::Seek(standard, 0, SEEK_END);
    return 0;
}

void StandardRedirections::Restore()
{
    for (int standard = dos::kStandardInput; standard <= dos::kStandardError; ++standard) {
        if (!m_saved[standard].Valid())
            continue;
        (void)dos::ForceDuplicate(m_saved[standard].Get(), standard);
        (void)m_saved[standard].Close();
    }
}

}  // namespace pgpkw::launcher
