// File existence and deletion.
#pragma once

#include "dos/result.h"

namespace pgpkw::dos {

// Succeeds when the file exists (ENOENT and the like otherwise).
Result<void> CheckExists(const char* path);
// Deletes the file. The null device is never deleted (EACCES).
Result<void> Delete(const char* path);
// Succeeds while `path` names the file open as `handle` (EPERM when another
// file has taken the name).
Result<void> CheckSameFile(const char* path, int handle);
// Deletes `path` only while it is still the file open as `handle`.
Result<void> DeleteOpenFile(const char* path, int handle);

}  // namespace pgpkw::dos
