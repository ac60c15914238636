// The library's temporary files: made new and unique, opened again only as
// themselves.
#pragma once

#include "dos/paths.h"
#include "win16/windows.h"

namespace pgpkw {

// Creates a new, empty file "KW" + six characters in `directory` (the temp
// directory, which the caller names) and puts its path into `out`. Returns
// `out` whether or not the file could be created; a failure has been shown in
// a box owned by `owner`.
char* MakeTempFile(const char* directory, dos::PathBuffer out, HWND owner);
// MakeTempFile, keeping the descriptor of the exclusive create: returned, or
// -1 when no file was made. A name that does not fit is refused as a name
// that is taken: `out` is empty and nothing is opened.
int CreateTempFile(const char* directory, dos::PathBuffer out, HWND owner);

// Opens a temp file again by name (`flags` as open's; O_CREAT and O_EXCL are
// ignored): never through a symbolic link, and only while it is a regular
// file of this user's with one link and, for a file of a live ScopedTempFile,
// the same file that was made. O_TRUNC is applied after that check. The
// descriptor (close-on-exec), or -1 with errno set (EPERM: not that file).
int OpenTempFile(const char* path, int flags);
// OpenTempFile as a file handle for _lread, _lwrite and _lclose, or HFILE_ERROR.
HFILE OpenTempHandle(const char* path, int flags);

}  // namespace pgpkw
