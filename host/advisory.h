// decrypt --verdict-fd: the signature advisory taken out of the decrypted
// text and handed to a descriptor, where a mail client shows it as the
// message's status instead of as three lines of its body.
#pragma once

#include <string>

namespace kwhost {

// The advisory's first and last lines, as the library's settings name them.
struct AdvisoryMarkers {
    std::string begin;
    std::string end;
};

// The markers from the settings file of the library's folder, with the
// library's defaults for what it does not set.
AdvisoryMarkers ReadAdvisoryMarkers(const std::string& libraryFolder);

// Finds the library's advisory in the decrypted message at `path`, writes its
// three lines to `fd` (each ended by a line feed) and takes them out of the
// file. A message without an advisory is left alone and nothing is written.
// Returns an empty text on success, else what went wrong; the file is then
// unchanged.
std::string MoveAdvisory(const std::string& path, int fd, const AdvisoryMarkers& markers);

}  // namespace kwhost
