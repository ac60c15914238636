// Reads and writes that a signal does not cut short: each call is retried
// while a signal interrupts it, and the "All" calls move every byte they
// can. Results are POSIX's own: a count, or -1 (false) with errno set, so
// that each layer above turns them into its own kind of result.
#pragma once

#include <csignal>
#include <cstddef>
#include <sys/types.h>

namespace pgpkw::posix {

// One read(2) of at most `size` bytes: the count, 0 at the end of the file,
// -1 with errno set. An interrupted read is tried again, unless `stop` is
// given and set by then (EINTR then), so that a signal handler can end a
// read that waits for a person.
ssize_t ReadOnce(int fd, void* buffer, std::size_t size, const volatile std::sig_atomic_t* stop = nullptr);

// Reads until `size` bytes are in or the file ends: the count, less than
// `size` only at the end; -1 with errno set when a read fails (the bytes
// read before it are in the buffer).
ssize_t ReadAll(int fd, void* buffer, std::size_t size);
// The same with pread(2), from `offset` on; the file position stays.
ssize_t ReadAllAt(int fd, void* buffer, std::size_t size, off_t offset);

// Writes all `size` bytes: true, or false with errno set (EIO for a write
// that took nothing).
bool WriteAll(int fd, const void* data, std::size_t size);
// The same with pwrite(2), from `offset` on; the file position stays.
bool WriteAllAt(int fd, const void* data, std::size_t size, off_t offset);

}  // namespace pgpkw::posix
