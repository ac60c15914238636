// Thin wrappers over the descriptor calls that the library's streams, its
// piece reader, its temp files and its in-place escaping share: each retries
// on EINTR, reads or writes everything it can, or opens without waiting.
#pragma once

#include "files/result.h"

#include <cstddef>
#include <sys/types.h>

namespace pgpkw {

// read(2) again while a signal interrupts it; the count, 0 at the end, -1
// with errno set.
ssize_t ReadRetrying(int fd, char* buffer, std::size_t size);

// Writes all `size` bytes; false, with errno set, when a write fails.
bool WriteAll(int fd, const char* data, std::size_t size);

// Reads or writes the whole range at `offset`; the error is EIO when the file
// ends first or a write takes nothing.
Result<void> ReadWholeAt(int fd, char* buffer, std::size_t size, off_t offset);
Result<void> WriteWholeAt(int fd, const char* buffer, std::size_t size, off_t offset);

// open(2) that does not wait for a FIFO's other end, as no stop signal would
// end that wait: a FIFO opens at once, or is refused (ENXIO: nobody reads
// it), and is then read and written as any file is. -1 with errno set.
int OpenNoWait(const char* path, int flags, mode_t mode = 0666);

}  // namespace pgpkw
