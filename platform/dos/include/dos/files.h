// File attributes and deletion.
//
// The DOS read-only attribute is the absence of the owner's write permission
// bit here. It is read with stat, so it holds for every user, root included,
// as the attribute did; a file that the calling user may not write for other
// reasons (another owner, a read-only file system) counts as read-only too.
#pragma once

#include "dos/result.h"

namespace pgpkw::dos {

// Succeeds when the file exists (ENOENT and the like otherwise).
Result<void> CheckExists(const char* path);
// Succeeds when the file exists and is not read-only (EACCES when it is).
Result<void> CheckWritable(const char* path);
// Deletes the file. The null device is never deleted (EACCES).
Result<void> Delete(const char* path);
// Succeeds while `path` names the file open as `handle` (EPERM when another
// file has taken the name).
Result<void> CheckSameFile(const char* path, int handle);
// Deletes `path` only while it is still the file open as `handle`.
Result<void> DeleteOpenFile(const char* path, int handle);

}  // namespace pgpkw::dos
