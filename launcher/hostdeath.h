// Ending with the host: a launcher whose host dies (killed outright, so that
// it stopped nobody) ends, and takes PGP with it.
#pragma once

namespace pgpkw::launcher {

// Called first thing in main. When the parent dies, the launcher gets
// SIGTERM and hands it to its process group, which PGP shares, when it leads
// that group (the host made it for the run); then it ends by the signal.
void EndWithHost();

}  // namespace pgpkw::launcher
