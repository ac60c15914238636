// The program's own process: what DOS never had to do for a program, and a
// POSIX one that holds a secret or runs for a host must. Each call is made
// first thing in main.
#pragma once

#include "dos/result.h"

namespace pgpkw::dos {

// Ending with the parent: when the parent dies (killed outright, so that it
// stopped nobody), the program gets SIGTERM and hands it to its process
// group, which the programs it runs share, when it leads that group (the
// parent made it for the run); then it ends by the signal.
Result<void> EndWithParent();

// Makes the process not dumpable: no core file, and no other process of the
// user's, can read a secret out of its memory.
Result<void> ForbidDumps();

}  // namespace pgpkw::dos
