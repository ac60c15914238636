// DOS file handles over POSIX descriptors: open, read, write, seek, set the
// length, close, duplicate and force-duplicate, commit, and a pipe. Handles 0, 1 and 2 are standard
// input, output and error, as in DOS. Binary and text mode make no difference
// to these calls on POSIX; the launcher writes nothing that text mode would
// change.
#pragma once

#include "dos/result.h"

#include <cstddef>
#include <sys/types.h>

namespace pgpkw::dos {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Read-only. A directory cannot be opened as a file (EISDIR), as under DOS.
Result<int> OpenForReading(const char* path);
// Write-only, every write at the end; a missing file is created with read
// and write permission (0666 less the umask).
Result<int> OpenForAppending(const char* path);

// Files of the user's own in a folder that others may write (the temp
// folder): opened without following a symbolic link and without creating
// anything, and only when the file is a regular file of the calling user's
// with one link (EPERM otherwise). What DOS never had to guard against.
// For reading and writing; a file without the owner's write permission is
// read-only (EACCES), as the DOS read-only attribute was, for every user,
// root included.
Result<int> OpenOwnForUpdate(const char* path);
// Read-only, or write-only with every write at the end.
Result<int> OpenOwnForReading(const char* path);
Result<int> OpenOwnForAppending(const char* path);

// One read of at most `size` bytes; 0 at the end of the file.
Result<std::size_t> Read(int handle, void* buffer, std::size_t size);
// Reads until `size` bytes are in or the file ends; the count.
Result<std::size_t> ReadAll(int handle, void* buffer, std::size_t size);
// Writes all `size` bytes unless an error stops it.
Result<std::size_t> Write(int handle, const void* buffer, std::size_t size);
// `whence` is SEEK_SET, SEEK_CUR or SEEK_END.
Result<off_t> Seek(int handle, off_t offset, int whence);
// The file's length; the file position is left where it was.
Result<off_t> FileLength(int handle);
// Cuts the file to `length` bytes, as DOS's write of no bytes cut it at the
// file position; the file position is left where it was.
Result<void> SetFileLength(int handle, off_t length);
Result<void> Close(int handle);

// A new handle for the same open file.
Result<int> Duplicate(int handle);
// Makes `target` refer to the open file of `handle`, closing what `target`
// referred to before.
Result<void> ForceDuplicate(int handle, int target);
// Writes the file's data through to the disk.
Result<void> Commit(int handle);

// A pipe's two handles, both closed on exec: what DOS had no way to make, for
// a secret that must travel on a pipe rather than in the environment.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
};
Result<Pipe> CreatePipe();

// A DOS program always starts with its standard handles open. A POSIX one
// may not; any of handles 0 to 2 that is closed is opened on the null device,
// so that no file opened later takes its place.
void EnsureStandardHandles();

// Owns a handle and closes it when it goes.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(int handle) : m_handle(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept;
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle();

    int Get() const { return m_handle; }
    bool Valid() const { return m_handle >= 0; }
    int Release();
    // Closes the handle now and reports how that went.
    Result<void> Close();

private:
    int m_handle = -1;
};

}  // namespace pgpkw::dos
