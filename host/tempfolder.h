// The temp folder that kwhost gives the library when the user named none.
// The library takes TEMP, else TMP, and refuses to start without either, which
// Linux does not set. A folder that every user may write is not one to use as
// it is: another user can fill it with the library's names (every run then
// fails "File exists"), so the folder given is one of the user's own.
#pragma once

#include <string>

namespace kwhost {

// Leaves TEMP and TMP alone when either is set. Otherwise sets TEMP, in
// kwhost's own environment (the library and the launcher read it there),
// to a folder of the user's own: $XDG_RUNTIME_DIR/pgpkw when that runtime
// folder is the user's (in memory, 0700), else pgpkw-UID in $TMPDIR, else in
// /tmp. A folder that kwhost makes is 0700; one that is no directory (a
// symbolic link included), belongs to another user or that its group or
// others may write is refused. Returns an empty text on success, else why
// there is no temp folder.
std::string ProvideTempFolder();

}  // namespace kwhost
