// Descriptor calls that the library's temp files and its in-place escaping
// share, over the POSIX layer's read and write loops (posix/io.h): a whole
// range at an offset, or an open without waiting.
#pragma once

#include "dos/result.h"

#include <cstddef>
#include <sys/types.h>

namespace pgpkw {

// Reads or writes the whole range at `offset`; the error is EIO when the file
// ends first.
dos::Result<void> ReadWholeAt(int fd, char* buffer, std::size_t size, off_t offset);
dos::Result<void> WriteWholeAt(int fd, const char* buffer, std::size_t size, off_t offset);

// open(2) that does not wait for a FIFO's other end, as no stop signal would
// end that wait: a FIFO opens at once, or is refused (ENXIO: nobody reads
// it), and is then read and written as any file is. -1 with errno set.
int OpenNoWait(const char* path, int flags, mode_t mode = 0666);

}  // namespace pgpkw
