// Redirecting and restoring the standard handles.
#include "redirect.h"

#include "dos/paths.h"
#include "messages.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace pgpkw::launcher {

// Decides from the spelling of the path alone, without looking at the disk; the answer picks the
// stricter open in Redirect.
bool StandardRedirections::IsLibraryTempFile(const char* path) const
{
    dos::PathParts parts;
    dos::SplitPath(path, parts);
    // Eight characters beginning with KW, so KW12ab34 passes while KW12ab34.txt and KW1 do not.
    if (std::strlen(parts.name) != 8 || std::strncmp(parts.name, "KW", 2) != 0 || parts.extension[0] != '\0')
        return false;
    std::string directory = std::string(parts.drive) + parts.directory;
    std::string temp = m_tempDirectory;
    // Trailing slashes are dropped on both sides, so "/tmp/" and "/tmp" compare equal; a lone "/"
    // stays, as the root.
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    while (temp.size() > 1 && temp.back() == '/')
        temp.pop_back();
    // An empty temp directory matches nothing; otherwise a bare file name, whose directory is
    // empty too, would equal it.
    return !temp.empty() && directory == temp;
}

int StandardRedirections::Redirect(int standard, const char* path, bool overlong, Failures failures)
{
    bool input = standard == dos::kStandardInput;
    bool own = IsLibraryTempFile(path);
    // The over-long case is tested first, since a cut path could name some other file.
    dos::Result<int> opened = overlong ? dos::Result<int>(dos::Error{ENAMETOOLONG})
                              : input  ? (own ? dos::OpenOwnForReading(path) : dos::OpenForReading(path))
                                       : (own ? dos::OpenOwnForAppending(path) : dos::OpenForAppending(path));
    if (!opened.Ok()) {
        PrintFailure(path, opened.ErrorNumber());
        return failures.notOpened;
    }
    dos::UniqueHandle file(opened.Value());
    // Failing here also returns notOpened: the standard handle has not been changed yet.
    dos::Result<int> saved = dos::Duplicate(standard);
    if (!saved.Ok()) {
        PrintFailure(path, saved.ErrorNumber());
        return failures.notOpened;
    }
    // Stored before the handle is replaced, because Restore needs the old one and uses a valid
    // slot as the sign of a redirection.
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
