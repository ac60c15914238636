// Thin wrappers over the descriptor calls that the library's streams, its
// piece reader and its in-place escaping share: each retries on EINTR and
// reads or writes everything it can.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace pgpkw {

// read(2) again while a signal interrupts it; the count, 0 at the end, -1
// with errno set.
ssize_t ReadRetrying(int fd, char* buffer, std::size_t size);

// Writes all `size` bytes; false, with errno set, when a write fails.
bool WriteAll(int fd, const char* data, std::size_t size);

// Reads or writes the whole range at `offset`; 0, or the error (EIO when the
// file ends first or a write takes nothing).
int ReadWholeAt(int fd, char* buffer, std::size_t size, off_t offset);
int WriteWholeAt(int fd, const char* buffer, std::size_t size, off_t offset);

}  // namespace pgpkw
