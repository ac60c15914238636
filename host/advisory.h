// decrypt --verdict-fd: the signature advisory taken out of the decrypted
// text and handed to a descriptor, where a mail client shows it as the
// message's status instead of as three lines of its body.
#pragma once

#include "librarysettings.h"

#include <string>

namespace kwhost {

// Finds, by the advisory lines of `settings`, the library's advisory in the decrypted message at `path`, writes its
// three lines to `fd` (each ended by a line feed) and takes them out of the
// file. A message without an advisory is left alone and nothing is written.
// Returns an empty text on success, else what went wrong; the file is then
// unchanged.
std::string MoveAdvisory(const std::string& path, int fd, const LibrarySettings& settings);

}  // namespace kwhost
